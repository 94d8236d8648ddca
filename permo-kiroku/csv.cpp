#include "permo-kiroku/csv.h"

#include <QSaveFile>

#include <algorithm>
#include <QSqlError>
#include <QSqlQuery>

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

qint64 exportAnswers(const QSqlDatabase &db, const Range &range, const QString &fileName, QString *error)
{
    QSaveFile file(fileName);
    if (!begin(file, error))
        return -1;
    file.write(line(answerHeading()));
    qint64 written = 0;
    const bool read = answerRows(db, range, {}, [&](const QStringList &fields) {
        file.write(line(fields));
        ++written;
    }, error);
    if (!read) {
        // Nothing of it reaches the file's name.
        file.cancelWriting();
        return -1;
    }
    return commit(file, error) ? written : -1;
}

} // namespace kiroku::csv
