#include "permo-kiroku/headless.h"

#include "permo-kiroku/csv.h"
#include "permo-kiroku/kiroku.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;
using kit::records::Store;
using kit::records::StoreAddress;

namespace kiroku {

bool headless(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        for (const QString &command : {u"--import-class"_s, u"--export-csv"_s})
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

QString openStore(Store &store, bool mayCreate)
{
    const StoreAddress &a = store.address();
    if (a.valid() && a.engine == StoreAddress::Engine::SQLite && !mayCreate && !QFileInfo::exists(a.path))
        return u"きろくの保存先 %1 がありません。"_s.arg(a.path);
    if (store.open() == Store::Status::Open)
        return {};
    return store.error();
}

namespace {

// Why the store did not open, for the command line.
QString openFailure(const Store &store, const QString &why)
{
    return store.passwordWanted() ? why + u'\n' + passwordHelpText() : why;
}

} // namespace

namespace {

int importClass(Store &store, const QString &fileName, QString klass, QTextStream &out, QTextStream &err)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        err << u"名簿 %1 を読めません。 %2"_s.arg(fileName, file.errorString()) << Qt::endl;
        return kFailed;
    }
    // A class list is a few dozen lines; anything much larger is no list.
    const QByteArray bytes = file.read(4 * 1024 * 1024);
    if (file.error() != QFileDevice::NoError) {
        err << u"名簿 %1 を読めません。 %2"_s.arg(fileName, file.errorString()) << Qt::endl;
        return kFailed;
    }
    if (klass.isEmpty())
        klass = kit::records::classOfFile(fileName);
    if (klass.isEmpty()) {
        err << u"クラスの名前がありません。--class で指定してください。"_s << Qt::endl;
        return kUsage;
    }
    QStringList problems;
    const QList<kit::records::Child> children = kit::records::parseClassList(bytes, klass, &problems);
    for (const QString &p : problems)
        err << u"読みとばした行 %1"_s.arg(p) << Qt::endl;
    // Importing replaces the class: a list with nobody on it would empty it.
    if (children.isEmpty()) {
        err << u"名簿 %1 に子どもがひとりもいません。クラス %2 はそのままです。"_s.arg(fileName, klass) << Qt::endl;
        return kFailed;
    }
    if (const QString why = openStore(store, true); !why.isEmpty()) {
        err << openFailure(store, why) << Qt::endl;
        return kFailed;
    }
    if (!store.importClass(klass, children)) {
        err << store.error() << Qt::endl;
        return kFailed;
    }
    out << u"クラス %1 に %2 人を取り込みました。"_s.arg(klass).arg(children.size()) << Qt::endl;
    return kDone;
}

int exportCsv(Store &store, const QString &fileName, const Range &range, QTextStream &out, QTextStream &err)
{
    if (const QString why = openStore(store, false); !why.isEmpty()) {
        err << openFailure(store, why) << Qt::endl;
        return kFailed;
    }
    QString why;
    const qint64 n = csv::exportAnswers(store.database(), range, fileName, &why);
    if (n < 0) {
        err << why << Qt::endl;
        return kFailed;
    }
    out << u"%1 件のこたえを %2 に書き出しました。"_s.arg(n).arg(fileName) << Qt::endl;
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
    const QCommandLineOption from(u"from"_s, {}, u"YYYY-MM-DD"_s);
    const QCommandLineOption to(u"to"_s, {}, u"YYYY-MM-DD"_s);
    parser.addOptions({store, importOption, klass, exportOption, from, to});
    const QString usage = u"使い方:\n"
                          "  permo-kiroku [--store 保存先] --import-class 名簿ファイル [--class クラス]\n"
                          "  permo-kiroku [--store 保存先] --export-csv CSVファイル [--from 年-月-日] [--to 年-月-日]"_s;
    if (!parser.parse(arguments)) {
        err << parser.errorText() << u'\n' << usage << Qt::endl;
        return kUsage;
    }
    if (parser.isSet(importOption) == parser.isSet(exportOption) || !parser.positionalArguments().isEmpty() ||
        (parser.isSet(importOption) && (parser.isSet(from) || parser.isSet(to))) ||
        (parser.isSet(exportOption) && parser.isSet(klass))) {
        err << usage << Qt::endl;
        return kUsage;
    }
    Range range;
    for (const auto &[option, day] : {std::pair{&from, &range.from}, std::pair{&to, &range.to}}) {
        if (!parser.isSet(*option))
            continue;
        *day = QDate::fromString(parser.value(*option), Qt::ISODate);
        if (!day->isValid()) {
            err << u"日付 %1 が読めません（例: 2026-09-01）。"_s.arg(parser.value(*option)) << Qt::endl;
            return kUsage;
        }
    }
    if (range.from.isValid() && range.to.isValid() && range.from > range.to) {
        err << u"--from の日付が --to の日付より後です。"_s << Qt::endl;
        return kUsage;
    }

    const QString url = kit::records::storeUrlFrom(arguments, configFile);
    if (url.isEmpty()) {
        err << noStoreText() << Qt::endl;
        return kFailed;
    }
    Store records(url, Store::Role::Teacher);
    if (parser.isSet(importOption))
        return importClass(records, parser.value(importOption), parser.value(klass), out, err);
    return exportCsv(records, parser.value(exportOption), range, out, err);
}

} // namespace kiroku
