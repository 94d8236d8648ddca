// The teacher's password on a real PostgreSQL 15 server that asks for one:
// the command line takes it only from libpq's own sources (~/.pgpass,
// PGPASSWORD) and says so when it has none; the window asks for it in a
// password field, again when it was wrong. No password is ever in a message.
#include "fixture.h"
#include "kit/dialogs.h"
#include "kit/startup.h"
#include "permo-kiroku/window.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A database of its own that only logs in with a password; everything else
// of the cluster stays trusted for the other tests.
const QString kDatabase = u"permo_pw"_s;
const QString kRole = u"permo_pw_teacher"_s;
const QString kPassword = u"Sekret77-pw"_s;

QString socket() { return qEnvironmentVariable("PERMO_PG_SOCKET"); }

// A statement as the cluster's superuser (trusted over the socket); the
// error, or empty. The first column of its first row goes to `value`.
QString superuser(const QString &sql, QString *value = nullptr)
{
    QString error;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(u"QPSQL"_s, u"superuser"_s);
        c.setHostName(socket());
        c.setUserName(u"postgres"_s);
        c.setDatabaseName(u"postgres"_s);
        if (!c.open()) {
            error = c.lastError().text();
        } else if (QSqlQuery q(c); !q.exec(sql)) {
            error = sql + u": "_s + q.lastError().text();
        } else if (value && q.next()) {
            *value = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(u"superuser"_s);
    return error;
}

// The server's pg_hba.conf written anew with these lines, and read again.
QString setLoginRules(const QStringList &lines)
{
    QString file;
    if (QString error = superuser(u"SHOW hba_file"_s, &file); !error.isEmpty())
        return error;
    QStringList values;
    for (const QString &line : lines)
        values << u"('%1')"_s.arg(line);
    if (QString error = superuser(u"COPY (VALUES %1) TO '%2'"_s.arg(values.join(u", "_s), file)); !error.isEmpty())
        return error;
    const QString error = superuser(u"SELECT pg_reload_conf()"_s);
    QTest::qWait(500); // the server reads it a moment later
    return error;
}

QString url() { return u"postgresql:///%1?host=%2&user=%3"_s.arg(kDatabase, socket(), kRole); }

using fixture::Run;

// The real program with no display, in a home of its own.
Run runKiroku(const QStringList &arguments, const QString &home, const QString &pgpassword = {})
{
    QProcessEnvironment env = fixture::headless();
    env.remove(u"PGPASSWORD"_s);
    env.remove(u"PGPASSFILE"_s);
    env.insert(u"HOME"_s, home);
    if (!pgpassword.isEmpty())
        env.insert(u"PGPASSWORD"_s, pgpassword);
    return fixture::runKiroku(QStringLiteral(KIROKU_EXE), arguments, env);
}

} // namespace

class TestKirokuPg : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        if (socket().isEmpty() || !QFileInfo::exists(socket()))
            QSKIP("PostgreSQL 15 is not installed: no test cluster");
        kit::substituteFonts();
        QVERIFY(dir.isValid());
        // The role and its database, and a rule before the cluster's "trust"
        // that wants a password for that database.
        QCOMPARE(superuser(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(kDatabase)), QString());
        QCOMPARE(superuser(u"DROP ROLE IF EXISTS %1"_s.arg(kRole)), QString());
        QCOMPARE(superuser(u"CREATE ROLE %1 LOGIN PASSWORD '%2'"_s.arg(kRole, kPassword)), QString());
        QCOMPARE(superuser(u"CREATE DATABASE %1 OWNER %2"_s.arg(kDatabase, kRole)), QString());
        QCOMPARE(setLoginRules({u"local %1 all scram-sha-256"_s.arg(kDatabase), u"local all all trust"_s}), QString());

        // The store made with the password, as a teacher would first.
        qputenv("PGPASSWORD", kPassword.toUtf8());
        const QString why = fixture::make(url());
        qunsetenv("PGPASSWORD");
        QVERIFY2(why.isEmpty(), qPrintable(why));
        qputenv("HOME", dir.filePath(u"nohome"_s).toUtf8());
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("pgpass");     // the line of ~/.pgpass; empty: none
        QTest::addColumn<QString>("pgpassword"); // PGPASSWORD; empty: none
        QTest::addColumn<bool>("done");
        QTest::newRow("no password anywhere") << QString() << QString() << false;
        QTest::newRow("a wrong one in PGPASSWORD") << QString() << u"not-Sekret77"_s << false;
        QTest::newRow("PGPASSWORD") << QString() << kPassword << true;
        QTest::newRow("~/.pgpass") << u"*:*:%1:%2:%3"_s.arg(kDatabase, kRole, kPassword) << QString() << true;
        QTest::newRow("a wrong one in ~/.pgpass") << u"*:*:%1:%2:wrong"_s.arg(kDatabase, kRole) << QString() << false;
    }
    void commandLine()
    {
        QFETCH(QString, pgpass);
        QFETCH(QString, pgpassword);
        QFETCH(bool, done);
        QTemporaryDir home;
        if (!pgpass.isEmpty()) {
            QFile f(home.filePath(u".pgpass"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pgpass.toUtf8() + '\n');
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        const QString csv = home.filePath(u"answers.csv"_s);
        const Run r = runKiroku({u"--store"_s, url(), u"--export-csv"_s, csv}, home.path(), pgpassword);
        QVERIFY2(!r.err.contains(u"Sekret77"_s), qPrintable(r.err));
        if (done) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QVERIFY(r.out.contains(u"%1 件"_s.arg(fixture::kAnswers)));
            return;
        }
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(u"~/.pgpass"_s) && r.err.contains(u"PGPASSWORD"_s), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(csv));
    }

    // The window asks in a password field until the server takes it, or the
    // teacher gives up.
    void windowAsksForThePassword()
    {
        testsupport::ScriptedDialogs dialogs;
        kiroku::MainWindow window;
        QStringList asked;
        QStringList answers{u"wrong-1"_s, QString(), kPassword};
        window.askPassword = [&](QWidget *, const QString &text) -> std::optional<QString> {
            asked << text;
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        };
        window.show();
        QVERIFY(window.openStore(url()));
        QCOMPARE(asked.size(), 3);
        QVERIFY2(asked[0].contains(kRole) && !asked[0].contains(u"ちがう"_s), qPrintable(asked[0]));
        QVERIFY2(asked[1].contains(u"ちがう"_s), qPrintable(asked[1]));
        QCOMPARE(window.findChild<QComboBox *>(u"classBox"_s)->count(), 2);
        QVERIFY(dialogs.shown.isEmpty());

        // Given up: the error box, and no password in it.
        asked.clear();
        answers = {u"wrong-Sekret77"_s};
        kiroku::MainWindow other;
        other.askPassword = window.askPassword;
        QVERIFY(!other.openStore(url()));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.last().icon, kit::Dialogs::Icon::Error);
        QVERIFY2(!dialogs.shown.last().text.contains(u"Sekret77"_s), qPrintable(dialogs.shown.last().text));
        QVERIFY(!other.findChild<QLineEdit *>(u"messageLine"_s)->text().contains(u"Sekret77"_s));
    }

    // The default box hides what is typed.
    void passwordFieldHidesTheText()
    {
        kiroku::MainWindow window;
        QTimer::singleShot(0, [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *field = w->findChild<QLineEdit *>();
                if (w->isVisible() && w->inherits("QInputDialog") && field) {
                    QCOMPARE(field->echoMode(), QLineEdit::Password);
                    QTest::keyClicks(field, u"typed"_s);
                    QMetaObject::invokeMethod(w, "accept");
                }
            }
        });
        const std::optional<QString> typed = window.askPassword(&window, u"パスワード"_s);
        QCOMPARE(typed, std::optional<QString>(u"typed"_s));
    }

    void cleanupTestCase()
    {
        if (socket().isEmpty() || !QFileInfo::exists(socket()))
            return;
        QCOMPARE(setLoginRules({u"local all all trust"_s}), QString());
    }
};

QTEST_MAIN(TestKirokuPg)
#include "tst_kiroku_pg.moc"
