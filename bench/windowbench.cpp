#include "windowbench.h"

#include "kit/app/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QMap>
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

int printShape()
{
    std::unique_ptr<JudgeDriver> driver = makeDriver();
    driver->open();
    QWidget *w = driver->window();
    QMap<QString, int> classes;
    for (const QWidget *child : w->findChildren<QWidget *>())
        ++classes[qtClass(child)];
    QString line = QStringLiteral("shape %1 %2").arg(w->width()).arg(w->height());
    for (auto it = classes.cbegin(); it != classes.cend(); ++it)
        line += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
    std::printf("%s\n", qPrintable(line));
    // The faces the window draws in, as the fonts are found on this machine
    // (family:pixels:bold), for a floor drawn in the same fonts.
    QStringList fonts;
    for (const QWidget *child : w->findChildren<QWidget *>()) {
        const QFontInfo info(child->font());
        const QString font =
            QStringLiteral("%1:%2:%3").arg(info.family()).arg(info.pixelSize()).arg(info.bold() ? 1 : 0);
        if (!fonts.contains(font))
            fonts << font;
    }
    std::printf("fonts %s\n", qPrintable(fonts.join(QLatin1Char(' '))));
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
