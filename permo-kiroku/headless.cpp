/*
 * Runs the program's jobs without a window and returns an exit code, with results on `out` and
 * problems on `err`. headless() only spots a job among the arguments. runHeadless() checks the
 * options and dates, finds the store's address, and for a server named by the config file adds the
 * remembered login. It then calls importClass() or exportAnswers(). Both open the store through
 * openStore(), which reports a failure as text that openFailure() rewrites for the command line.
 * importClassList() reads and checks the list before it opens the store, so a refused list never
 * reaches it.
 */
#include "permo-kiroku/headless.h"

#include "kit/records/roster.h"
#include "permo-kiroku/csv.h"
#include "permo-kiroku/kiroku.h"
#include "permo-kiroku/login.h"
#include "permo-kiroku/xlsx.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

using namespace Qt::StringLiterals;
using kit::records::Store;
using kit::records::StoreAddress;

namespace kiroku {

bool headless(const QStringList &arguments)
{
    // Index 0 is the program's own name and is skipped; each command counts both as a separate
    // word ("--export-csv out.csv") and in its "=" form ("--export-csv=out.csv").
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        for (const QString &command : {u"--import-class"_s, u"--export-csv"_s, u"--export-xlsx"_s})
            if (a == command || a.startsWith(command + u'='))
                return true;
    }
    return false;
}

QString noStoreText()
{
    return u"きろくの保存先が決まっていません。\n"
           "起動するときに、保存先を --store で指定してください。たとえば:\n"
           "    permo-kiroku --store /srv/permo/kiroku.sqlite\n"
           "    permo-kiroku --store postgresql://ユーザー@サーバー/permo\n"
           "いつも同じ保存先を使うときは、%1 に「store=保存先」と書いておきます。"_s
        .arg(kit::records::kSystemConfig);
}

QString passwordHelpText()
{
    return u"サーバーがパスワードを求めています（まだ渡していないか、ちがっています）。\n"
           "画面のない permo-kiroku はパスワードをたずねません。PostgreSQL の次のどちらかに書いておきます:\n"
           "    ~/.pgpass（権限 0600）の行「サーバー:5432:データベース:ユーザー:パスワード」\n"
           "    環境変数 PGPASSWORD\n"
           "保存先の URL にパスワードを書くと、ほかの人のプロセスの一覧（ps）に見えてしまいます。"_s;
}

// Empty on success, otherwise the reason. Without mayCreate, a missing SQLite file is reported
// here instead of being opened.
QString openStore(Store &store, bool mayCreate)
{
    const StoreAddress &a = store.address();
    if (a.valid() && a.engine == StoreAddress::Engine::SQLite && !mayCreate && !QFileInfo::exists(a.path))
        return u"きろくの保存先 %1 がありません。"_s.arg(a.path);
    if (store.open() != Store::Status::Open)
        return store.error();
    // A server lets in any role it knows; the drills' one may add records and
    // read the class list, but not read the records back. Said here, once,
    // rather than by every query of the view.
    if (a.engine == StoreAddress::Engine::PostgreSQL) {
        QSqlQuery probe(store.database());
        // LIMIT 0 fetches no rows but still needs the right to read both tables, so a role without
        // that right fails here. The store is closed again so the caller finds it closed.
        if (!probe.exec(u"SELECT 1 FROM answers, sets LIMIT 0"_s)) {
            const QString why = u"きろくを読めません。 "_s + probe.lastError().text();
            store.close();
            return why;
        }
    }
    return {};
}

namespace {

// Why the store did not open, for the command line: in the teacher's words,
// the driver's under them, and where a password goes.
QString openFailure(const Store &store, const QString &why)
{
    // The password help is added only for the NoPassword and Login kinds; any other trouble is
    // shown alone.
    const Trouble trouble = explain(why, store.address());
    const QString text = troubleText(trouble);
    return trouble.kind == Trouble::Kind::NoPassword || trouble.kind == Trouble::Kind::Login
               ? text + u'\n' + passwordHelpText()
               : text;
}

} // namespace

ClassImport importClassList(Store &store, const QString &fileName, const QString &klass)
{
    ClassImport result;
    // Returns a copy of result, so lines gathered before the failure, such as the list's rejected
    // lines, go out with it.
    const auto failed = [&result](const QString &why) {
        result.exitCode = kFailed;
        result.trouble << why;
        return result;
    };
    // A folder, a pipe or a device is no list (and a pipe would keep the
    // program waiting).
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile())
        return failed(u"名簿 %1 を読めません。ふつうのファイルではありません。"_s.arg(fileName));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return failed(u"名簿 %1 を読めません。 %2"_s.arg(fileName, file.errorString()));
    // One byte over the limit is enough to tell that the file is too large.
    const QByteArray bytes = file.read(kit::records::kMaxRosterBytes + 1);
    // read() can hand back part of the file without a word, so a failure shows only through
    // error().
    if (file.error() != QFileDevice::NoError)
        return failed(u"名簿 %1 を読めません。 %2"_s.arg(fileName, file.errorString()));

    const kit::records::Roster roster = kit::records::parseRoster(bytes, klass);
    if (!roster.problems.isEmpty()) {
        result.trouble << u"名簿 %1 の次の %2 行は取り込みませんでした:"_s.arg(fileName).arg(roster.problems.size());
        for (const kit::records::RosterProblem &p : roster.problems)
            result.trouble << u"  "_s + kit::records::problemText(p);
    }
    // Importing replaces the class: a list refused as a whole changes nothing.
    if (roster.refusedWhole())
        return failed(u"名簿 %1 は取り込みませんでした。%2クラス %3 はそのままです。"_s.arg(fileName, roster.refused, klass));
    // A store the caller already opened is used as it is. Otherwise it is opened with mayCreate,
    // so an import may create a new SQLite file.
    if (store.status() != Store::Status::Open) {
        if (const QString why = openStore(store, true); !why.isEmpty())
            return failed(openFailure(store, why));
    }
    if (!store.importClass(klass, roster.children))
        return failed(store.error());
    result.done = u"クラス %1 に %2 人を取り込みました。"_s.arg(klass).arg(roster.children.size());
    // The class was imported either way; kLinesRefused tells a script that some lines were left
    // out.
    result.exitCode = roster.problems.isEmpty() ? kDone : kLinesRefused;
    return result;
}

namespace {

int importClass(Store &store, const QString &fileName, QString klass, QTextStream &out, QTextStream &err)
{
    // Without --class the name comes from the file's name. A name that is blank once trimmed
    // counts as missing and ends with kUsage before the file is read.
    if (klass.trimmed().isEmpty())
        klass = kit::records::classOfFile(fileName);
    if (klass.trimmed().isEmpty()) {
        err << u"クラスの名前がありません。--class で指定してください。"_s << Qt::endl;
        return kUsage;
    }
    const ClassImport result = importClassList(store, fileName, klass);
    for (const QString &line : result.trouble)
        err << line << Qt::endl;
    if (!result.done.isEmpty())
        out << result.done << Qt::endl;
    return result.exitCode;
}

// excel picks the xlsx writer, otherwise the CSV one. Both return the number of answers written,
// or a negative number with the reason in why.
int exportAnswers(Store &store, const QString &fileName, bool excel, const Range &range, QTextStream &out,
                  QTextStream &err)
{
    if (const QString why = openStore(store, false); !why.isEmpty()) {
        err << openFailure(store, why) << Qt::endl;
        return kFailed;
    }
    QString why;
    const qint64 n = excel ? xlsx::exportAnswers(store.database(), range, fileName, &why)
                           : csv::exportAnswers(store.database(), range, fileName, &why);
    if (n < 0) {
        err << why << Qt::endl;
        return kFailed;
    }
    out << u"%1 件の答えを %2 に書き出しました。"_s.arg(n).arg(fileName) << Qt::endl;
    return kDone;
}

} // namespace

int runHeadless(const QStringList &arguments, QTextStream &out, QTextStream &err, const QString &configFile)
{
    QCommandLineParser parser;
    const QCommandLineOption store(u"store"_s, {}, u"URL"_s);
    const QCommandLineOption importOption(u"import-class"_s, {}, u"FILE"_s);
    const QCommandLineOption klass(u"class"_s, {}, u"NAME"_s);
    const QCommandLineOption exportOption(u"export-csv"_s, {}, u"FILE"_s);
    const QCommandLineOption xlsxOption(u"export-xlsx"_s, {}, u"FILE"_s);
    const QCommandLineOption from(u"from"_s, {}, u"YYYY-MM-DD"_s);
    const QCommandLineOption to(u"to"_s, {}, u"YYYY-MM-DD"_s);
    parser.addOptions({store, importOption, klass, exportOption, xlsxOption, from, to});
    const QString usage = u"使い方:\n"
                          "  permo-kiroku [--store 保存先] --import-class 名簿ファイル [--class クラス]\n"
                          "  permo-kiroku [--store 保存先] --export-csv CSVファイル [--from 年-月-日] [--to 年-月-日]\n"
                          "  permo-kiroku [--store 保存先] --export-xlsx Excelファイル [--from 年-月-日] [--to 年-月-日]"_s;
    if (!parser.parse(arguments)) {
        err << parser.errorText() << u'\n' << usage << Qt::endl;
        return kUsage;
    }
    // Exactly one command must be given. Positional words are refused, --from and --to go only
    // with an export, and --class goes only with an import.
    const int commands = int(parser.isSet(importOption)) + int(parser.isSet(exportOption)) + int(parser.isSet(xlsxOption));
    const bool exporting = parser.isSet(exportOption) || parser.isSet(xlsxOption);
    if (commands != 1 || !parser.positionalArguments().isEmpty() ||
        (parser.isSet(importOption) && (parser.isSet(from) || parser.isSet(to))) ||
        (exporting && parser.isSet(klass))) {
        err << usage << Qt::endl;
        return kUsage;
    }
    Range range;
    // Each pair links an option to the date it fills in range. An option not given leaves its date
    // invalid, so only the bounds given are checked.
    for (const auto &[option, day] : {std::pair{&from, &range.from}, std::pair{&to, &range.to}}) {
        if (!parser.isSet(*option))
            continue;
        *day = QDate::fromString(parser.value(*option), Qt::ISODate);
        if (!day->isValid()) {
            err << u"日付 %1 が読めません（例: 2026-09-01）。"_s.arg(parser.value(*option)) << Qt::endl;
            return kUsage;
        }
    }
    // For example, --from 2026-09-01 --to 2026-08-31 gives two valid dates with from after to, so
    // the run ends with kUsage before the store is touched.
    if (range.from.isValid() && range.to.isValid() && range.from > range.to) {
        err << u"--from の日付が --to の日付より後です。"_s << Qt::endl;
        return kUsage;
    }

    // The address comes from the arguments or the config file. Having none is a failure (kFailed),
    // not misuse of the options.
    QString url = kit::records::storeUrlFrom(arguments, configFile);
    if (url.isEmpty()) {
        err << noStoreText() << Qt::endl;
        return kFailed;
    }
    // The machine's own file names the drills' role on a server: a teacher
    // logs in as the teacher who last did on this account, else as the
    // teachers' role; the password comes from ~/.pgpass or PGPASSWORD.
    const bool named = parser.isSet(store);
    if (const StoreAddress a = kit::records::parseStoreUrl(url);
        !named && a.valid() && a.engine == StoreAddress::Engine::PostgreSQL)
        url = urlWithLogin(url, LoginMemory().nameFor(serverOf(a), a.database));
    // Both commands work as the teacher, and the store is not opened yet: each command opens it
    // itself, with or without leave to create it.
    Store records(url, Store::Role::Teacher);
    if (parser.isSet(importOption))
        return importClass(records, parser.value(importOption), parser.value(klass), out, err);
    if (parser.isSet(xlsxOption))
        return exportAnswers(records, parser.value(xlsxOption), true, range, out, err);
    // The checks above leave exactly one command, so the CSV export is the only case left.
    return exportAnswers(records, parser.value(exportOption), false, range, out, err);
}

} // namespace kiroku
