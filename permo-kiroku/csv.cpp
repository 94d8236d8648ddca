#include "permo-kiroku/csv.h"

#include "kit/base/days.h"
#include "kit/base/library.h"

#include <QDateTime>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

#include <postgresql/libpq-fe.h>
#include <sqlite3.h>


#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace kiroku::csv {

// A spreadsheet takes a field that starts with = @ + or - for a formula, and
// a formula can run commands or send data away. Such a text (a child's typed
// answer, a name) gets a leading apostrophe, which keeps it text; a signed
// number stays a number.
static bool readAsFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c == u'=' || c == u'@' || c == u'\t' || c == u'\r')
        return true;
    if (c != u'+' && c != u'-')
        return false;
    bool number = false;
    text.toDouble(&number);
    return !number;
}

QString field(const QString &raw)
{
    const QString text = readAsFormula(raw) ? QLatin1Char('\'') + raw : raw;
    static const QString special = u"\",\r\n"_s;
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return special.contains(c); }))
        return text;
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

QByteArray line(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &f : fields)
        quoted << field(f);
    return (quoted.join(u',') + u"\r\n"_s).toUtf8();
}

QList<QStringList> summaryTable(const ClassSummary &summary)
{
    QStringList heading{u"番号"_s, u"氏名"_s, u"時間（分）"_s, u"最後に練習した日"_s};
    for (const DrillKind &drill : summary.kinds) {
        const QString name = programName(drill.program) + u"　"_s + drill.kind;
        heading << name + u" 回数"_s << name + u" 最後の点"_s << name + u" 平均点"_s
                << name + u" 傾向"_s;
    }
    QList<QStringList> table{heading};
    for (const ChildSummary &c : summary.children) {
        QStringList row{QString::number(c.child.number), c.child.name, minutesText(c.ms), dayText(c.lastDay)};
        for (const DrillKind &drill : summary.kinds) {
            const DrillSummary d = c.kinds.value(drill);
            row << QString::number(d.sets) << (d.last < 0 ? QString() : QString::number(d.last))
                << scoreText(d.average) << trendArrow(d.trend);
        }
        table << row;
    }
    return table;
}

namespace {

bool commit(QSaveFile &file, QString *error)
{
    if (file.commit())
        return true;
    if (error)
        *error = u"ファイル %1 に書き込めません。 %2"_s.arg(file.fileName(), file.errorString());
    return false;
}

bool begin(QSaveFile &file, QString *error)
{
    // A file that already exists keeps its rights; a new one is the user's.
    if (file.open(QIODevice::WriteOnly) && file.write(kBom) == kBom.size())
        return true;
    if (error)
        *error = u"ファイル %1 を作れません。 %2"_s.arg(file.fileName(), file.errorString());
    return false;
}

QString judgementText(const QString &judgement)
{
    if (judgement == "right"_L1)
        return u"正解"_s;
    if (judgement == "wrong"_L1)
        return u"不正解"_s;
    if (judgement == "hint"_L1)
        return u"もっと簡単にできる"_s;
    if (judgement == "shown"_L1)
        return u"答えを見た"_s;
    return judgement;
}

} // namespace

bool writeTable(const QList<QStringList> &table, const QString &fileName, QString *error)
{
    QSaveFile file(fileName);
    if (!begin(file, error))
        return false;
    for (const QStringList &row : table)
        file.write(line(row));
    return commit(file, error);
}

QStringList answerHeading()
{
    return {u"日時"_s,     u"クラス"_s, u"番号"_s, u"氏名"_s, u"プログラム"_s, u"種類"_s,
            u"問題番号"_s, u"問題"_s,   u"答え"_s, u"判定"_s, u"1回目"_s,     u"ミリ秒"_s};
}

bool answerRows(const QSqlDatabase &db, const Range &range, const QString &klass,
                const std::function<void(const QStringList &fields)> &row, QString *error)
{
    const TimeBounds b = timeBounds(range);
    QString sql = u"SELECT answered_at, class_name, child_number, child_name, program, kind, problem_number, "
                  "problem, typed, judgement, first_try, ms FROM answers WHERE 1 = 1"_s;
    QVariantList values;
    if (!b.start.isEmpty()) {
        sql += u" AND answered_at >= ?"_s;
        values << b.start;
    }
    if (!b.end.isEmpty()) {
        sql += u" AND answered_at < ?"_s;
        values << b.end;
    }
    if (!klass.isEmpty()) {
        sql += u" AND class_name = ?"_s;
        values << klass;
    }
    sql += u" ORDER BY answered_at, id"_s;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!q.exec()) {
        if (error)
            *error = u"きろくを読めません。 %1"_s.arg(q.lastError().text());
        return false;
    }
    auto text = [&q](int column) { return q.value(column).isNull() ? QString() : q.value(column).toString(); };
    while (q.next()) {
        const QDateTime at = localTime(q.value(0).toString());
        row({at.isValid() ? at.toString(kTimeFormat) : q.value(0).toString(), text(1), text(2), text(3),
             programName(q.value(4).toString()), text(5), text(6), text(7), text(8),
             judgementText(q.value(9).toString()), text(10), text(11)});
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = u"きろくを読めません。 %1"_s.arg(q.lastError().text());
        return false;
    }
    return true;
}

namespace {

// ---- The answers' file, written as it streams from the store --------------
//
// Every field reaches the file as the bytes it has in the store wherever they
// are exactly what the field-list way (answerRows, then line()) writes: UTF-8
// texts as they are, with the same apostrophe and quoting; the record time
// turned into local time by arithmetic with the zone's offset, looked up once
// a quarter of an hour. Anything out of the ordinary (a time not written the
// drills' way, a text that is not valid UTF-8, a number the store keeps as a
// real) goes the field-list way, field by field, so the file stays the same.

// A run of bytes of one column; data is null for NULL.
struct Bytes {
    const char *data = nullptr;
    qsizetype size = 0;
    bool isNull() const { return data == nullptr; }
};

// Whether the bytes are UTF-8 that QString::fromUtf8() takes as it is: no
// replacement (no overlong forms, no surrogates, nothing above U+10FFFF) and
// no leading byte-order mark (which it drops), so that the text's UTF-8 is
// these very bytes.
bool validUtf8(const unsigned char *p, qsizetype n)
{
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return false;
    const unsigned char *end = p + n;
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        qsizetype more;
        unsigned min, cp;
        if ((c & 0xE0) == 0xC0)
            more = 1, min = 0x80, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            more = 2, min = 0x800, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            more = 3, min = 0x10000, cp = c & 0x07;
        else
            return false;
        if (end - p <= more)
            return false;
        for (qsizetype i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}

// Record times ("2026-12-13T10:00:00.000Z") as local "yyyy/MM/dd HH:mm:ss".
// The zone's offset is looked up for each quarter of an hour met (every
// zone's changes fall on one), and a quarter whose two ends differ is left to
// QDateTime. Made for one export: the zone is read when it runs.
class LocalTimes {
public:
    // Appends the local time; false (nothing appended) when the text is not
    // a record time of that exact form within 1971-2199.
    bool append(Bytes t, QByteArray &out)
    {
        if (t.size != 24)
            return false;
        const char *p = t.data;
        if (p[4] != '-' || p[7] != '-' || p[10] != 'T' || p[13] != ':' || p[16] != ':' || p[19] != '.' ||
            p[23] != 'Z')
            return false;
        static constexpr int kDigits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22};
        for (int i : kDigits)
            if (p[i] < '0' || p[i] > '9')
                return false;
        const auto two = [p](int i) { return (p[i] - '0') * 10 + (p[i + 1] - '0'); };
        const int year = two(0) * 100 + two(2), month = two(5), day = two(8);
        const int hour = two(11), minute = two(14), second = two(17);
        static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (year < 1971 || year > 2199 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
            second > 59)
            return false;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (day > kMonthDays[month - 1] + (month == 2 && leap))
            return false;
        const qint64 utc = kit::daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
        const qint64 quarter = utc / 900;
        if (quarter != m_quarter) {
            m_quarter = quarter;
            const int first = offsetAt(quarter * 900);
            m_steady = first == offsetAt(quarter * 900 + 899);
            m_offset = first;
        }
        if (!m_steady)
            return false;
        const qint64 local = utc + m_offset;
        int y, m, d;
        kit::civilFromDays(local / 86400, y, m, d);
        const int s = int(local % 86400);
        char buf[19];
        const auto put = [&buf](int at, int v) {
            buf[at] = char('0' + v / 10);
            buf[at + 1] = char('0' + v % 10);
        };
        put(0, y / 100), put(2, y % 100), buf[4] = '/', put(5, m), buf[7] = '/', put(8, d), buf[10] = ' ';
        put(11, s / 3600), buf[13] = ':', put(14, s / 60 % 60), buf[16] = ':', put(17, s % 60);
        out.append(buf, sizeof buf);
        return true;
    }

private:
    static int offsetAt(qint64 utc)
    {
        return QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).toLocalTime().offsetFromUtc();
    }
    qint64 m_quarter = std::numeric_limits<qint64>::min();
    int m_offset = 0;
    bool m_steady = false;
};

// The answers' file: a buffer of whole lines, written in large blocks.
class AnswerWriter {
public:
    explicit AnswerWriter(QSaveFile &file) : m_file(file)
    {
        m_buffer.reserve(kBlock + 64 * 1024);
        for (const Program &p : programs())
            m_programs.append({p.id.toUtf8(), p.name.toUtf8()});
    }
    ~AnswerWriter() { flush(); }

    // A field as field() writes its text, from the text's UTF-8 (valid).
    void field(const char *p, qsizetype n)
    {
        bool apostrophe = false;
        if (n > 0) {
            const char c = p[0];
            if (c == '=' || c == '@' || c == '\t' || c == '\r') {
                apostrophe = true;
            } else if (c == '+' || c == '-') {
                bool number = false;
                QString::fromUtf8(p, n).toDouble(&number);
                apostrophe = !number;
            }
        }
        bool quote = false;
        for (qsizetype i = 0; i < n; ++i) {
            const char c = p[i];
            if (c == '"' || c == ',' || c == '\r' || c == '\n') {
                quote = true;
                break;
            }
        }
        if (!quote) {
            if (apostrophe)
                m_buffer.append('\'');
            m_buffer.append(p, n);
            return;
        }
        m_buffer.append('"');
        if (apostrophe)
            m_buffer.append('\'');
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] == '"')
                m_buffer.append('"');
            m_buffer.append(p[i]);
        }
        m_buffer.append('"');
    }
    void field(const QByteArray &utf8) { field(utf8.constData(), utf8.size()); }
    void comma() { m_buffer.append(','); }

    // One row of the query's twelve columns. `text(i)` gives column i as the
    // field-list way reads it (a QString), for the fields that go that way.
    template <class Source>
    void row(Source &s)
    {
        const Bytes at = s.bytes(0);
        if (!s.plain(0) || !m_times.append(at, m_buffer)) {
            const QString text = s.text(0);
            const QDateTime local = localTime(text);
            field(local.isValid() ? local.toString(kTimeFormat).toUtf8() : text.toUtf8());
        }
        for (int i = 1; i < 12; ++i) {
            comma();
            const Bytes b = s.bytes(i);
            if (b.isNull())
                continue; // an empty field, as for NULL
            if (!s.plain(i)) {
                const QString text = s.text(i);
                field((i == 4 ? programName(text) : i == 9 ? judgementText(text) : text).toUtf8());
            } else if (i == 4) {
                program(b);
            } else if (i == 9) {
                judgement(b);
            } else {
                field(b.data, b.size);
            }
        }
        m_buffer.append("\r\n", 2);
        if (m_buffer.size() >= kBlock)
            flush();
    }

    void flush()
    {
        if (!m_buffer.isEmpty())
            m_file.write(m_buffer);
        m_buffer.resize(0); // keeps its room
    }


private:
    static constexpr qsizetype kBlock = 1 << 20;

    void program(Bytes b)
    {
        const QByteArrayView id(b.data, b.size);
        for (const auto &[programId, name] : m_programs)
            if (programId == id) {
                field(name);
                return;
            }
        field(b.data, b.size);
    }
    void judgement(Bytes b)
    {
        static const QByteArray right = u"正解"_s.toUtf8(), wrong = u"不正解"_s.toUtf8(),
                                hint = u"もっと簡単にできる"_s.toUtf8(), shown = u"答えを見た"_s.toUtf8();
        const QByteArrayView v(b.data, b.size);
        field(v == "right" ? right : v == "wrong" ? wrong : v == "hint" ? hint : v == "shown" ? shown
                                                                                              : QByteArray(b.data, b.size));
    }

    QSaveFile &m_file;
    QByteArray m_buffer;
    QList<std::pair<QByteArray, QByteArray>> m_programs;
    LocalTimes m_times;
};

// The query of the answers, its values in order.
struct AnswerQuery {
    QByteArray columns = "answered_at, class_name, child_number, child_name, program, kind, problem_number, "
                         "problem, typed, judgement, first_try, ms";
    QList<QByteArray> bounds; // answered_at >= the first, < the second (either may be empty)
};

// ---- SQLite, through the driver's own connection --------------------------

// The SQLite library the driver has loaded (never another copy of it): its
// functions, or none when the driver has not loaded it as a library of its
// own.
struct SqliteApi {
    int (*prepare)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **) = nullptr;
    int (*bindText)(sqlite3_stmt *, int, const char *, int, void (*)(void *)) = nullptr;
    int (*step)(sqlite3_stmt *) = nullptr;
    int (*columnType)(sqlite3_stmt *, int) = nullptr;
    const unsigned char *(*columnText)(sqlite3_stmt *, int) = nullptr;
    const void *(*columnBlob)(sqlite3_stmt *, int) = nullptr;
    int (*columnBytes)(sqlite3_stmt *, int) = nullptr;
    double (*columnDouble)(sqlite3_stmt *, int) = nullptr;
    const void *(*columnText16)(sqlite3_stmt *, int) = nullptr;
    int (*columnBytes16)(sqlite3_stmt *, int) = nullptr;
    int (*finalize)(sqlite3_stmt *) = nullptr;
    const char *(*errmsg)(sqlite3 *) = nullptr;
    bool loaded = false;
};

const SqliteApi &sqliteApi()
{
    static const SqliteApi api = [] {
        SqliteApi a;
        kit::Library library(u"libsqlite3.so.0"_s, kit::Library::Opening::AlreadyLoaded);
        a.loaded = library.load({kit::symbol("sqlite3_prepare_v2", a.prepare), kit::symbol("sqlite3_bind_text", a.bindText),
                                 kit::symbol("sqlite3_step", a.step), kit::symbol("sqlite3_column_type", a.columnType),
                                 kit::symbol("sqlite3_column_text", a.columnText),
                                 kit::symbol("sqlite3_column_blob", a.columnBlob),
                                 kit::symbol("sqlite3_column_bytes", a.columnBytes),
                                 kit::symbol("sqlite3_column_double", a.columnDouble),
                                 kit::symbol("sqlite3_column_text16", a.columnText16),
                                 kit::symbol("sqlite3_column_bytes16", a.columnBytes16),
                                 kit::symbol("sqlite3_finalize", a.finalize), kit::symbol("sqlite3_errmsg", a.errmsg)});
        return a;
    }();
    return api;
}

// The columns of the current row as Qt's SQLite driver would read them:
// text as UTF-16 (the driver's way), integers as numbers, reals as doubles,
// blobs as bytes.
struct SqliteRow {
    const SqliteApi &api;
    sqlite3_stmt *stmt;
    int type[12];

    void next()
    {
        for (int i = 0; i < 12; ++i)
            type[i] = api.columnType(stmt, i);
    }
    Bytes bytes(int i)
    {
        switch (type[i]) {
        case SQLITE_NULL: return {};
        case SQLITE_BLOB: {
            const void *p = api.columnBlob(stmt, i);
            return {p ? static_cast<const char *>(p) : "", api.columnBytes(stmt, i)};
        }
        default: return {reinterpret_cast<const char *>(api.columnText(stmt, i)), api.columnBytes(stmt, i)};
        }
    }
    // Whether the bytes are the text's UTF-8 exactly.
    bool plain(int i)
    {
        if (type[i] == SQLITE_INTEGER || type[i] == SQLITE_NULL)
            return true;
        if (type[i] == SQLITE_FLOAT)
            return false;
        const Bytes b = bytes(i);
        return validUtf8(reinterpret_cast<const unsigned char *>(b.data), b.size);
    }
    QString text(int i)
    {
        switch (type[i]) {
        case SQLITE_NULL: return QString();
        case SQLITE_FLOAT: return QVariant(api.columnDouble(stmt, i)).toString();
        case SQLITE_BLOB: {
            const Bytes b = bytes(i);
            return QString::fromUtf8(b.data, b.size);
        }
        default:
            return QString(static_cast<const QChar *>(api.columnText16(stmt, i)),
                           api.columnBytes16(stmt, i) / qsizetype(sizeof(QChar)));
        }
    }
};

// Every answer of the query through the SQLite connection; nullopt when this
// way is not open (the caller goes through QSqlQuery), else whether it read
// everything (false with the store's words in `why`).
std::optional<bool> sqliteAnswers(const QSqlDatabase &db, const AnswerQuery &query, AnswerWriter &out,
                                  qint64 &written, QString &why)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return std::nullopt;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.data());
    const SqliteApi &api = sqliteApi();
    if (!connection || !api.loaded)
        return std::nullopt;
    QByteArray sql = "SELECT " + query.columns + " FROM answers WHERE 1 = 1";
    if (!query.bounds.value(0).isEmpty())
        sql += " AND answered_at >= ?";
    if (!query.bounds.value(1).isEmpty())
        sql += " AND answered_at < ?";
    sql += " ORDER BY answered_at, id";
    sqlite3_stmt *stmt = nullptr;
    if (api.prepare(connection, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        why = QString::fromUtf8(api.errmsg(connection));
        return false;
    }
    int parameter = 0;
    for (const QByteArray &b : query.bounds)
        if (!b.isEmpty())
            api.bindText(stmt, ++parameter, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    SqliteRow row{api, stmt, {}};
    int status;
    while ((status = api.step(stmt)) == SQLITE_ROW) {
        row.next();
        out.row(row);
        ++written;
    }
    if (status != SQLITE_DONE)
        why = QString::fromUtf8(api.errmsg(connection));
    api.finalize(stmt);
    return status == SQLITE_DONE;
}

// ---- PostgreSQL, COPY through the driver's own connection -----------------

struct PqApi {
    PGresult *(*exec)(PGconn *, const char *) = nullptr;
    ExecStatusType (*resultStatus)(const PGresult *) = nullptr;
    char *(*resultErrorMessage)(const PGresult *) = nullptr;
    void (*clear)(PGresult *) = nullptr;
    int (*getCopyData)(PGconn *, char **, int) = nullptr;
    PGresult *(*getResult)(PGconn *) = nullptr;
    void (*freemem)(void *) = nullptr;
    char *(*escapeLiteral)(PGconn *, const char *, size_t) = nullptr;
    char *(*errorMessage)(const PGconn *) = nullptr;
    bool loaded = false;
};

const PqApi &pqApi()
{
    static const PqApi api = [] {
        PqApi a;
        kit::Library library(u"libpq.so.5"_s, kit::Library::Opening::AlreadyLoaded);
        a.loaded = library.load({kit::symbol("PQexec", a.exec), kit::symbol("PQresultStatus", a.resultStatus),
                                 kit::symbol("PQresultErrorMessage", a.resultErrorMessage), kit::symbol("PQclear", a.clear),
                                 kit::symbol("PQgetCopyData", a.getCopyData), kit::symbol("PQgetResult", a.getResult),
                                 kit::symbol("PQfreemem", a.freemem), kit::symbol("PQescapeLiteral", a.escapeLiteral),
                                 kit::symbol("PQerrorMessage", a.errorMessage)});
        return a;
    }();
    return api;
}

// One line of COPY's text format: fields between tabs, \N for NULL,
// backslash escapes undone (into `unescaped` when a field has any).
struct CopyRow {
    Bytes field[12];
    QByteArray unescaped[12];

    bool parse(const char *p, qsizetype n)
    {
        if (n > 0 && p[n - 1] == '\n')
            --n;
        const char *end = p + n;
        for (int i = 0; i < 12; ++i) {
            const char *start = p;
            bool escaped = false;
            while (p < end && *p != '\t') {
                if (*p == '\\') {
                    escaped = true;
                    ++p;
                }
                ++p;
            }
            if (p > end || (i < 11) != (p < end))
                return false; // not twelve fields
            const qsizetype size = p - start;
            if (size == 2 && start[0] == '\\' && start[1] == 'N')
                field[i] = {};
            else if (!escaped)
                field[i] = {size ? start : "", size};
            else
                field[i] = unescape(start, size, unescaped[i]);
            ++p; // the tab
        }
        return true;
    }

private:
    static int hexDigit(char c)
    {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    }
    static Bytes unescape(const char *p, qsizetype n, QByteArray &out)
    {
        out.resize(0);
        const char *end = p + n;
        while (p < end) {
            if (*p != '\\' || p + 1 >= end) {
                out.append(*p++);
                continue;
            }
            const char c = p[1];
            p += 2;
            switch (c) {
            case 'b': out.append('\b'); break;
            case 'f': out.append('\f'); break;
            case 'n': out.append('\n'); break;
            case 'r': out.append('\r'); break;
            case 't': out.append('\t'); break;
            case 'v': out.append('\v'); break;
            case 'x': {
                int v = 0, digits = 0;
                for (int h; digits < 2 && p < end && (h = hexDigit(*p)) >= 0; ++p, ++digits)
                    v = v * 16 + h;
                out.append(digits ? char(v) : 'x');
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    int v = c - '0';
                    for (int digits = 1; digits < 3 && p < end && *p >= '0' && *p <= '7'; ++digits)
                        v = v * 8 + (*p++ - '0');
                    out.append(char(v));
                } else {
                    out.append(c);
                }
            }
        }
        return {out.constData(), out.size()};
    }
};

// The columns of a COPY line as Qt's PostgreSQL driver would read them: texts
// from UTF-8 (the connection's encoding), numbers as numbers.
struct PgRow {
    CopyRow &copy;
    Bytes bytes(int i) const { return copy.field[i]; }
    bool plain(int i) const
    {
        const Bytes b = copy.field[i];
        return validUtf8(reinterpret_cast<const unsigned char *>(b.data), b.size);
    }
    QString text(int i) const
    {
        const Bytes b = copy.field[i];
        return b.isNull() ? QString() : QString::fromUtf8(b.data, b.size);
    }
};

std::optional<bool> postgresAnswers(const QSqlDatabase &db, const AnswerQuery &query, AnswerWriter &out,
                                    qint64 &written, QString &why)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return std::nullopt;
    PGconn *connection = *static_cast<PGconn *const *>(handle.data());
    const PqApi &api = pqApi();
    if (!connection || !api.loaded)
        return std::nullopt;
    // COPY takes no parameters: the bounds (record times this program wrote)
    // go in as quoted literals.
    QByteArray sql = "COPY (SELECT " + query.columns + " FROM answers WHERE 1 = 1";
    const char *compare[] = {" AND answered_at >= ", " AND answered_at < "};
    for (qsizetype i = 0; i < query.bounds.size(); ++i) {
        if (query.bounds[i].isEmpty())
            continue;
        char *literal = api.escapeLiteral(connection, query.bounds[i].constData(), size_t(query.bounds[i].size()));
        if (!literal) {
            why = QString::fromUtf8(api.errorMessage(connection));
            return false;
        }
        sql += compare[i];
        sql += literal;
        api.freemem(literal);
    }
    sql += " ORDER BY answered_at, id) TO STDOUT";
    PGresult *result = api.exec(connection, sql.constData());
    if (api.resultStatus(result) != PGRES_COPY_OUT) {
        why = QString::fromUtf8(api.resultErrorMessage(result)).trimmed();
        api.clear(result);
        return false;
    }
    api.clear(result);
    CopyRow copy;
    PgRow row{copy};
    bool ok = true;
    char *line = nullptr;
    int size;
    while ((size = api.getCopyData(connection, &line, 0)) > 0) {
        if (ok && copy.parse(line, size)) {
            out.row(row);
            ++written;
        } else if (ok) {
            ok = false;
            why = u"COPY: %1"_s.arg(QString::fromUtf8(line, size).left(200));
        }
        api.freemem(line);
    }
    if (size == -2 && ok) {
        ok = false;
        why = QString::fromUtf8(api.errorMessage(connection)).trimmed();
    }
    // The end of the COPY: its result, then none.
    while ((result = api.getResult(connection))) {
        if (api.resultStatus(result) != PGRES_COMMAND_OK && ok) {
            ok = false;
            why = QString::fromUtf8(api.resultErrorMessage(result)).trimmed();
        }
        api.clear(result);
    }
    return ok;
}

// ---- Any other driver: QSqlQuery, forward only ----------------------------

struct QueryRow {
    QSqlQuery &q;
    QByteArray utf8[12];
    bool null[12];

    void next()
    {
        for (int i = 0; i < 12; ++i) {
            const QVariant v = q.value(i);
            null[i] = v.isNull();
            utf8[i] = null[i] ? QByteArray() : v.toString().toUtf8();
        }
    }
    Bytes bytes(int i) const { return null[i] ? Bytes{} : Bytes{utf8[i].constData(), utf8[i].size()}; }
    bool plain(int) const { return true; }
    QString text(int i) const { return QString::fromUtf8(utf8[i]); }
};

bool queryAnswers(const QSqlDatabase &db, const AnswerQuery &query, AnswerWriter &out, qint64 &written,
                  QString &why)
{
    QString sql = u"SELECT %1 FROM answers WHERE 1 = 1"_s.arg(QString::fromLatin1(query.columns));
    QVariantList values;
    if (!query.bounds.value(0).isEmpty())
        sql += u" AND answered_at >= ?"_s, values << QString::fromUtf8(query.bounds[0]);
    if (!query.bounds.value(1).isEmpty())
        sql += u" AND answered_at < ?"_s, values << QString::fromUtf8(query.bounds[1]);
    sql += u" ORDER BY answered_at, id"_s;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!q.exec()) {
        why = q.lastError().text();
        return false;
    }
    QueryRow row{q, {}, {}};
    while (q.next()) {
        row.next();
        out.row(row);
        ++written;
    }
    if (q.lastError().isValid()) {
        why = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

qint64 exportAnswers(const QSqlDatabase &db, const Range &range, const QString &fileName, QString *error)
{
    QSaveFile file(fileName);
    if (!begin(file, error))
        return -1;
    file.write(line(answerHeading()));
    const TimeBounds b = timeBounds(range);
    AnswerQuery query;
    query.bounds = {b.start.toUtf8(), b.end.toUtf8()};
    qint64 written = 0;
    QString why;
    bool read;
    {
        AnswerWriter out(file);
        std::optional<bool> native = sqliteAnswers(db, query, out, written, why);
        if (!native)
            native = postgresAnswers(db, query, out, written, why);
        read = native ? *native : queryAnswers(db, query, out, written, why);
    }
    if (!read) {
        if (error)
            *error = u"きろくを読めません。 %1"_s.arg(why);
        // Nothing of it reaches the file's name.
        file.cancelWriting();
        return -1;
    }
    return commit(file, error) ? written : -1;
}

} // namespace kiroku::csv
