// Logging in to a record server, without a server: libpq's and the server's
// messages (English and Japanese) told apart into what a teacher can act on,
// the login name put into a URL, and the server and name remembered.
#include "permo-kiroku/login.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using kiroku::Trouble;

Q_DECLARE_METATYPE(Trouble::Kind)

class TestKirokuLogin : public QObject {
    Q_OBJECT

private slots:
    void explain_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<Trouble::Kind>("kind");
        using K = Trouble::Kind;
        const QString at = u"保存先につながりません。 connection to server at \"server.school\" (10.0.0.5), port 5432 failed: "_s;
        const QString qt = u" QPSQL: Unable to connect"_s;
        QTest::newRow("no server on the socket")
            << u"保存先につながりません。 connection to server on socket \"/tmp/x/.s.PGSQL.5432\" failed: No such file or "
               "directory\n\tIs the server running locally and accepting connections on that socket?"_s + qt
            << K::Unreachable;
        QTest::newRow("refused") << at + u"Connection refused\n\tIs the server running on that host?"_s + qt
                                 << K::Unreachable;
        QTest::newRow("unknown host") << u"could not translate host name \"server.school\" to address: Name or service not known"_s
                                      << K::Unreachable;
        QTest::newRow("ja refused") << u"\"server.school\"(10.0.0.5)、ポート5432のサーバーへの接続に失敗しました: 接続を拒否されました"_s
                                    << K::Unreachable;
        QTest::newRow("timeout") << at + u"timeout expired"_s + qt << K::Timeout;
        QTest::newRow("ja timeout") << u"ポート5432のサーバーへの接続に失敗しました: タイムアウト期間が過ぎました"_s << K::Timeout;
        QTest::newRow("no password") << at + u"fe_sendauth: no password supplied"_s + qt << K::NoPassword;
        QTest::newRow("wrong password")
            << at + u"FATAL:  password authentication failed for user \"permo_teacher\""_s + qt << K::Login;
        QTest::newRow("ja wrong password")
            << at + u"FATAL:  ユーザー\"permo_teacher\"のパスワード認証に失敗しました"_s + qt << K::Login;
        QTest::newRow("no such role") << at + u"FATAL:  role \"tanaka\" does not exist"_s + qt << K::Login;
        QTest::newRow("no database") << at + u"FATAL:  database \"permo\" does not exist"_s + qt << K::NoDatabase;
        QTest::newRow("ja no database") << at + u"FATAL:  データベース\"permo\"は存在しません"_s + qt << K::NoDatabase;
        QTest::newRow("drills' role reads")
            << u"きろくを読めません。 ERROR:  permission denied for table answers\n(42501) QPSQL: Unable to create query"_s
            << K::NoRights;
        QTest::newRow("ja drills' role reads")
            << u"きろくを読めません。 ERROR:  テーブル answers へのアクセスが拒否されました\n(42501)"_s << K::NoRights;
        QTest::newRow("no tables may be made")
            << u"保存先に書けません。 ERROR:  permission denied for schema public\n(42501)"_s << K::NoRights;
        QTest::newRow("server wants ssl")
            << at + u"FATAL:  no pg_hba.conf entry for host \"10.0.0.7\", user \"permo_teacher\", database \"permo\", no encryption"_s + qt
            << K::SslWanted;
        QTest::newRow("ja server wants ssl")
            << at + u"FATAL:  pg_hba.conf にホスト\"10.0.0.7\"、ユーザー\"permo_teacher\"、データベース\"permo, 暗号化なし用のエントリがありません"_s
            << K::SslWanted;
        QTest::newRow("machine not allowed")
            << at + u"FATAL:  no pg_hba.conf entry for host \"10.0.0.7\", user \"permo_teacher\", database \"permo\", SSL encryption"_s + qt
            << K::NotAllowed;
        QTest::newRow("server without ssl") << at + u"server does not support SSL, but SSL was required"_s + qt << K::Ssl;
        QTest::newRow("certificate") << at + u"SSL error: certificate verify failed"_s + qt << K::Ssl;
        QTest::newRow("too many") << at + u"FATAL:  sorry, too many clients already"_s + qt << K::Busy;
        QTest::newRow("starting up") << at + u"FATAL:  the database system is starting up"_s + qt << K::Busy;
        QTest::newRow("something else") << u"保存先の版を読めません。 ERROR:  out of shared memory"_s << K::Other;
    }
    void explain()
    {
        QFETCH(QString, error);
        QFETCH(Trouble::Kind, kind);
        const auto a = kit::records::parseStoreUrl(u"postgresql://permo_teacher@server.school/permo"_s);
        const Trouble t = kiroku::explain(error, a);
        QCOMPARE(t.kind, kind);
        // The teacher's words first, the driver's kept whole under them.
        QVERIFY(!t.text.isEmpty() && !t.text.contains(u"FATAL"_s) && !t.text.contains(u"QPSQL"_s));
        QCOMPARE(t.detail, error);
        QCOMPARE(kiroku::troubleText(t), t.text + u"\n\n（くわしく）"_s + error);
    }

    // The password typed, or one in the URL, never comes back.
    void explainHidesPasswords()
    {
        const auto a = kit::records::parseStoreUrl(u"postgresql://permo_teacher:In-Url-9@server.school/permo"_s);
        const Trouble t = kiroku::explain(u"FATAL: odd In-Url-9 and Typed-7 echoed"_s, a, u"Typed-7"_s);
        QVERIFY2(!kiroku::troubleText(t).contains(u"In-Url-9"_s) && !kiroku::troubleText(t).contains(u"Typed-7"_s),
                 qPrintable(t.detail));
        QCOMPARE(t.detail, u"FATAL: odd *** and *** echoed"_s);
        // A file's message is ours already, and stands alone.
        const Trouble file = kiroku::explain(u"きろくの保存先 /x.sqlite がありません。"_s, kit::records::parseStoreUrl(u"/x.sqlite"_s));
        QCOMPARE(kiroku::troubleText(file), u"きろくの保存先 /x.sqlite がありません。"_s);
    }

    void urlWithLogin_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("user in the URL") << u"postgresql://permo_drill@server.school/permo?sslmode=require"_s;
        QTest::newRow("user and password") << u"postgresql://permo_drill:Drill-Secret@server.school:5433/permo"_s;
        QTest::newRow("user as option") << u"postgresql:///permo?host=/tmp/pg&user=permo_drill&password=Drill-Secret"_s;
        QTest::newRow("no user") << u"postgres://server.school/permo"_s;
    }
    void urlWithLogin()
    {
        QFETCH(QString, url);
        const auto before = kit::records::parseStoreUrl(url);
        const QString changed = kiroku::urlWithLogin(url, u"田中 先生"_s);
        const auto after = kit::records::parseStoreUrl(changed);
        QVERIFY2(after.valid(), qPrintable(after.error));
        QCOMPARE(after.user, u"田中 先生"_s);
        QCOMPARE(after.password, QString());
        QVERIFY(!changed.contains(u"Drill-Secret"_s));
        QCOMPARE(after.host, before.host);
        QCOMPARE(after.port, before.port);
        QCOMPARE(after.database, before.database);
        QCOMPARE(after.options, before.options);
    }

    // The name remembered is offered again for the same server and database
    // only; the file holds the server and the name.
    void memory()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"permo/kiroku.conf"_s);
        const kiroku::LoginMemory memory(file);
        QCOMPARE(memory.nameFor(u"server.school"_s, u"permo"_s), kiroku::kTeacherRole);
        memory.remember(u"server.school"_s, u"permo"_s, u"tanaka"_s);
        QCOMPARE(kiroku::LoginMemory(file).nameFor(u"server.school"_s, u"permo"_s), u"tanaka"_s);
        QCOMPARE(memory.nameFor(u"other.school"_s, u"permo"_s), kiroku::kTeacherRole);
        QCOMPARE(memory.nameFor(u"server.school"_s, u"permo2"_s), kiroku::kTeacherRole);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY2(text.contains("server.school") && text.contains("tanaka"), text.constData());
    }
};

QTEST_MAIN(TestKirokuLogin)
#include "tst_kiroku_login.moc"
