#include "windowbench.h"

#include "kit/app/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

double micro(qint64 ns) { return double(ns) / 1000.0; }

// The Qt class a widget is made of: the first class of its line that Qt
// itself defines, so a drill's own box counts as the Qt box it derives from.
QString qtClass(const QWidget *w)
{
    for (const QMetaObject *m = w->metaObject(); m; m = m->superClass()) {
        const QString name = QString::fromLatin1(m->className());
        if (name.startsWith(QLatin1Char('Q')) && !name.contains(QLatin1String("::")))
            return name;
    }
    return QStringLiteral("QWidget");
}

// The fonts Qt is asked for while the window is made and painted, as
// "family:pixels:bold", from its font matching log.
QStringList g_requestedFonts;
QtMessageHandler g_previousHandler = nullptr;

void noteFontRequest(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "qt.text.font.match") == 0) {
        static const QRegularExpression request(
            QStringLiteral(R"(family: (\S+).*?weight: (\d+).*?pixelSize: (\d+))"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = request.match(message);
        if (m.hasMatch()) {
            const QString font = QStringLiteral("%1:%2:%3")
                                     .arg(m.captured(1), m.captured(3),
                                          m.captured(2).toInt() >= 600 ? QStringLiteral("1") : QStringLiteral("0"));
            if (!g_requestedFonts.contains(font))
                g_requestedFonts << font;
        }
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

int printShape()
{
    // Every font the window asks for, the ones it measures or paints with
    // alone included, so that the floor sets up the same fonts.
    g_previousHandler = qInstallMessageHandler(noteFontRequest);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.text.font.match.debug=true"));
    std::unique_ptr<JudgeDriver> driver = makeDriver();
    driver->open();
    QWidget *w = driver->window();
    w->show();
    QTest::qWait(200);
    QLoggingCategory::setFilterRules(QString());
    QMap<QString, int> classes;
    for (const QWidget *child : w->findChildren<QWidget *>())
        ++classes[qtClass(child)];
    QString line = QStringLiteral("shape %1 %2").arg(w->width()).arg(w->height());
    for (auto it = classes.cbegin(); it != classes.cend(); ++it)
        line += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
    std::printf("%s\n", qPrintable(line));
    std::printf("fonts %s\n", qPrintable(g_requestedFonts.join(QLatin1Char(' '))));
    driver->close();
    return 0;
}

} // namespace

void JudgeBench::judge_data()
{
    QTest::addColumn<bool>("right");
    QTest::newRow("right answer") << true;
    QTest::newRow("wrong answer") << false;
}

void JudgeBench::judge()
{
    QFETCH(bool, right);
    std::unique_ptr<JudgeDriver> driver = makeDriver();
    driver->open();
    if (QTest::currentTestFailed())
        return;
    const QString sound = right ? kit::kRightSound : kit::kWrongSound;
    const qsizetype soundsBefore = driver->recordedSounds().played.count(sound);
    const qsizetype boxesBefore = driver->scriptedDialogs().shown.size();

    QList<qint64> &keyDown = m_keyDown[right];
    const qsizetype judgedBefore = keyDown.size();
    judgeEnters(*driver, right, keyDown);

    // Every Enter was judged, as the sound of the judgement shows, and
    // nothing went wrong on the way.
    QCOMPARE(driver->recordedSounds().played.count(sound) - soundsBefore, keyDown.size() - judgedBefore);
    QCOMPARE(driver->scriptedDialogs().shown.size(), boxesBefore);
    const kit::Drill::Counters c = driver->counters();
    QVERIFY(c.seikaisu >= 0 && c.seikaisu <= c.mondaimax);
    m_program = driver->program();
    driver->close();
}

void JudgeBench::cleanupTestCase()
{
    for (bool right : {true, false}) {
        QList<qint64> keyDown = m_keyDown[right];
        if (keyDown.isEmpty())
            continue;
        std::sort(keyDown.begin(), keyDown.end());
        const auto at = [&](double q) {
            return keyDown.at(qMin(keyDown.size() - 1, qsizetype(q * keyDown.size())));
        };
        std::printf("FIGURE judge %s %s answer: Enter key-down median %.1f us, 99th percentile %.1f us, "
                    "worst %.1f us over %lld judgements\n",
                    qPrintable(m_program), right ? "right" : "wrong", micro(at(0.5)), micro(at(0.99)),
                    micro(keyDown.last()), qlonglong(keyDown.size()));
    }
}

int judgeMain(int argc, char **argv)
{
    // Headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kit::startUp(app, QString());
    if (argc > 1 && qstrcmp(argv[1], "--shape") == 0)
        return printShape();
    JudgeBench bench;
    return QTest::qExec(&bench, argc, argv);
}

} // namespace bench
