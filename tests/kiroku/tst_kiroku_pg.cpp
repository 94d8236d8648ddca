// The teacher's login on a real PostgreSQL 15 server that asks for a
// password: the command line takes it only from libpq's own sources
// (~/.pgpass, PGPASSWORD) and says so when it has none; the window, started
// as from the menu with the machine's configuration naming the drills' role,
// logs in as a teacher through its login box, again after a wrong password or
// a role without the rights, and remembers the name but never the password.
// No password is ever in a message.
#include "fixture.h"
#include "kit/dialogs/dialogs.h"
#include "kit/app/startup.h"
#include "permo-kiroku/logindialog.h"
#include "permo-kiroku/window.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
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

// A database set up as a school's server is (tools/records-postgresql.sql):
// the teachers' role owns it, the drills' role may add records only; both
// log in with a password.
const QString kSchool = u"permo_login"_s;
const QString kTeacherPassword = u"Teacher-Pw-31"_s;
const QString kDrillPassword = u"Drill-Pw-57"_s;

QString socket() { return qEnvironmentVariable("PERMO_PG_SOCKET"); }

// A statement as the cluster's superuser (trusted over the socket); the
// error, or empty. The first column of its first row goes to `value`.
QString superuser(const QString &sql, QString *value = nullptr, const QString &database = u"postgres"_s)
{
    QString error;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(u"QPSQL"_s, u"superuser"_s);
        c.setHostName(socket());
        c.setUserName(u"postgres"_s);
        c.setDatabaseName(database);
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
QString schoolUrl(const QString &role) { return u"postgresql:///%1?host=%2&user=%3"_s.arg(kSchool, socket(), role); }

// A machine's records.conf naming the drills' role, as on a school's machines.
QString machineConfig(const QTemporaryDir &dir)
{
    const QString file = dir.filePath(u"records.conf"_s);
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(u"# the drills' store\nstore=%1\n"_s.arg(schoolUrl(u"permo_drill"_s)).toUtf8());
    return file;
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
        // The school's database: the roles of tools/records-postgresql.sql
        // with passwords (the other databases of the cluster stay trusted).
        QCOMPARE(superuser(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(kSchool)), QString());
        QCOMPARE(superuser(u"ALTER ROLE permo_teacher PASSWORD '%1'"_s.arg(kTeacherPassword)), QString());
        QCOMPARE(superuser(u"ALTER ROLE permo_drill PASSWORD '%1'"_s.arg(kDrillPassword)), QString());
        QCOMPARE(superuser(u"CREATE DATABASE %1 OWNER permo_teacher"_s.arg(kSchool)), QString());
        QCOMPARE(superuser(u"REVOKE CREATE ON SCHEMA public FROM PUBLIC; GRANT USAGE, CREATE ON SCHEMA public TO "
                           "permo_teacher; GRANT USAGE ON SCHEMA public TO permo_drill"_s,
                           nullptr, kSchool),
                 QString());
        QCOMPARE(setLoginRules({u"local %1 all scram-sha-256"_s.arg(kDatabase),
                                u"local %1 all scram-sha-256"_s.arg(kSchool), u"local all all trust"_s}),
                 QString());
        qputenv("PGPASSWORD", kTeacherPassword.toUtf8());
        const QString school = fixture::make(schoolUrl(u"permo_teacher"_s));
        qunsetenv("PGPASSWORD");
        QVERIFY2(school.isEmpty(), qPrintable(school));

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

    // Started as from the menu: the machine's file names the drills' role,
    // so the login box offers the teachers' role, with the server and the
    // database of that file; a wrong password is said in Japanese, with the
    // server's words under it, and asked again; then the classes show, and
    // the name is remembered, the password nowhere.
    void menuStartLogsInAsTeacher()
    {
        QTemporaryDir home;
        const QString config = machineConfig(home);
        const QString memory = home.filePath(u"config/permo/kiroku.conf"_s);
        testsupport::ScriptedDialogs dialogs;
        QStringList typed{u"wrong-Teacher-Pw"_s, kTeacherPassword};
        QList<QMap<QString, QString>> seen;
        dialogs.onModal = [&](QDialog *d) {
            auto *login = qobject_cast<kiroku::LoginDialog *>(d);
            QVERIFY(login);
            QMap<QString, QString> fields;
            for (const char *name : {"serverField", "databaseField", "nameField"})
                fields[QString::fromLatin1(name)] = login->findChild<QLineEdit *>(QString::fromLatin1(name))->text();
            for (const char *name : {"loginProblem", "loginDetail"})
                if (auto *label = login->findChild<QLabel *>(QString::fromLatin1(name)))
                    fields[QString::fromLatin1(name)] = label->text();
            seen << fields;
            auto *password = login->findChild<QLineEdit *>(u"passwordField"_s);
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            QVERIFY(!typed.isEmpty());
            QTest::keyClicks(password, typed.takeFirst());
            QTest::keyClick(password, Qt::Key_Return);
        };
        kiroku::MainWindow window;
        window.loginMemoryFile = memory;
        window.show();
        window.start({u"permo-kiroku"_s}, config);

        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].value(u"serverField"_s), socket());
        QCOMPARE(seen[0].value(u"databaseField"_s), kSchool);
        QCOMPARE(seen[0].value(u"nameField"_s), u"permo_teacher"_s);
        QVERIFY2(!seen[0].contains(u"loginProblem"_s), qPrintable(seen[0].value(u"loginProblem"_s)));
        QCOMPARE(seen[1].value(u"loginProblem"_s), u"先生の名前（permo_teacher）か、パスワードがちがいます。入れなおしてください。"_s);
        QVERIFY2(seen[1].value(u"loginDetail"_s).contains(u"password authentication failed"_s),
                 qPrintable(seen[1].value(u"loginDetail"_s)));
        QVERIFY(!seen[1].value(u"loginDetail"_s).contains(u"wrong-Teacher-Pw"_s));
        QCOMPARE(window.findChild<QComboBox *>(u"classBox"_s)->count(), 2);
        QVERIFY(dialogs.shown.isEmpty());

        const QByteArray remembered = contents(memory);
        QVERIFY2(remembered.contains("name=permo_teacher") && remembered.contains(socket().toUtf8()),
                 remembered.constData());
        QVERIFY(!remembered.contains(kTeacherPassword.toUtf8()) && !remembered.contains("Teacher-Pw"));
    }

    // The drills' role logs in, but may not read the records: the teacher is
    // told so, and asked again; giving up ends in the error box, nothing
    // remembered.
    void drillsRoleHasNoRights()
    {
        QTemporaryDir home;
        const QString memory = home.filePath(u"kiroku.conf"_s);
        testsupport::ScriptedDialogs dialogs;
        kiroku::MainWindow window;
        window.loginMemoryFile = memory;
        QList<kiroku::LoginRequest> asked;
        window.askLogin = [&](QWidget *, const kiroku::LoginRequest &request) -> std::optional<kiroku::LoginAnswer> {
            asked << request;
            if (asked.size() == 1)
                return kiroku::LoginAnswer{u"permo_drill"_s, kDrillPassword};
            return std::nullopt;
        };
        QVERIFY(!window.openStore(schoolUrl(u"permo_drill"_s), true));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[1].name, u"permo_drill"_s);
        QVERIFY2(asked[1].problem.startsWith(u"permo_drill には、きろくを見る権限がありません。"_s) &&
                     asked[1].problem.contains(u"permo_teacher"_s),
                 qPrintable(asked[1].problem));
        QVERIFY2(asked[1].detail.contains(u"permission denied"_s), qPrintable(asked[1].detail));
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.last().icon, kit::Dialogs::Icon::Error);
        QVERIFY(dialogs.shown.last().text.startsWith(asked[1].problem));
        QVERIFY(!dialogs.shown.last().text.contains(kDrillPassword));
        QVERIFY(!QFileInfo::exists(memory));
    }

    // With the teacher's password in ~/.pgpass, no box at all; the name
    // remembered is the one offered next time.
    void pgpassNeedsNoBox()
    {
        QTemporaryDir home;
        {
            QFile f(home.filePath(u".pgpass"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(u"*:*:%1:permo_teacher:%2\n"_s.arg(kSchool, kTeacherPassword).toUtf8());
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        testsupport::ScriptedDialogs dialogs;
        kiroku::MainWindow window;
        window.loginMemoryFile = home.filePath(u"kiroku.conf"_s);
        int asked = 0;
        window.askLogin = [&](QWidget *, const kiroku::LoginRequest &) -> std::optional<kiroku::LoginAnswer> {
            ++asked;
            return std::nullopt;
        };
        window.start({u"permo-kiroku"_s}, machineConfig(home));
        qputenv("HOME", oldHome);
        QCOMPARE(asked, 0);
        QCOMPARE(window.findChild<QComboBox *>(u"classBox"_s)->count(), 2);
        const QByteArray remembered = contents(window.loginMemoryFile);
        QVERIFY2(remembered.contains("name=permo_teacher") && !remembered.contains(kTeacherPassword.toUtf8()),
                 remembered.constData());
    }

    // The commands: the machine's file (given through PERMO_KIROKU_CONFIG)
    // names the drills' role, and the export logs in as the teachers' role
    // with PGPASSWORD; the drills' role named on the command line is told,
    // in Japanese, that it has no rights.
    void commandsLogInAsTeacher()
    {
        QTemporaryDir home;
        QProcessEnvironment env = fixture::headless();
        env.remove(u"PGPASSFILE"_s);
        env.insert(u"HOME"_s, home.path());
        env.insert(u"PERMO_KIROKU_CONFIG"_s, machineConfig(home));
        env.insert(u"PGPASSWORD"_s, kTeacherPassword);
        const QString csv = home.filePath(u"answers.csv"_s);
        Run r = fixture::runKiroku(QStringLiteral(KIROKU_EXE), {u"--export-csv"_s, csv}, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(u"%1 件"_s.arg(fixture::kAnswers)));

        env.insert(u"PGPASSWORD"_s, kDrillPassword);
        r = fixture::runKiroku(QStringLiteral(KIROKU_EXE),
                               {u"--store"_s, schoolUrl(u"permo_drill"_s), u"--export-xlsx"_s, csv + u".xlsx"_s}, env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(u"permo_drill には、きろくを見る権限がありません。"_s), qPrintable(r.err));
        QVERIFY2(r.err.contains(u"permission denied"_s) && !r.err.contains(kDrillPassword), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(csv + u".xlsx"_s));
    }

    // The login box on its own: the name offered, the password hidden, and
    // what the teacher typed comes back.
    void loginBox()
    {
        kiroku::LoginDialog box({u"server.school"_s, u"permo"_s, u"permo_teacher"_s, {}, {}});
        auto *password = box.findChild<QLineEdit *>(u"passwordField"_s);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(box.findChild<QLineEdit *>(u"serverField"_s)->isReadOnly());
        QTest::keyClicks(password, u"typed"_s);
        QCOMPARE(box.answer().name, u"permo_teacher"_s);
        QCOMPARE(box.answer().password, u"typed"_s);
    }

    void cleanupTestCase()
    {
        if (socket().isEmpty() || !QFileInfo::exists(socket()))
            return;
        QCOMPARE(setLoginRules({u"local all all trust"_s}), QString());
        QCOMPARE(superuser(u"ALTER ROLE permo_teacher PASSWORD NULL; ALTER ROLE permo_drill PASSWORD NULL"_s), QString());
        QCOMPARE(superuser(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(kSchool)), QString());
    }
};

QTEST_MAIN(TestKirokuPg)
#include "tst_kiroku_pg.moc"
