#include "kit/records/roster.h"

#include "kit/base/text.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kit::records {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';
// How much of a refused line the report shows.
constexpr qsizetype kShownText = 60;

// ---------------------------------------------------------------- encoding

// Whether the bytes hold a character above ASCII.
bool hasHighBytes(QByteArrayView bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return true;
    return false;
}

// Whether bytes that are not valid UTF-8 are still a UTF-8 list with a few
// damaged lines: more lines read as UTF-8 with characters above ASCII than
// lines that do not. A Shift-JIS list almost never has a line of names that
// happens to be valid UTF-8, while a UTF-8 list with a stray byte has one bad
// line among many good ones.
bool damagedUtf8(QByteArrayView bytes)
{
    int good = 0;
    int bad = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        const QByteArrayView line = bytes.sliced(start, i - start);
        if (!QUtf8StringView(line).isValidUtf8())
            ++bad;
        else if (hasHighBytes(line))
            ++good;
        start = i + 1;
    }
    return good > bad;
}

// Unpaired surrogates (a damaged UTF-16 file) become U+FFFD, so that the
// lines holding them are refused as unreadable.
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar(kReplacement);
    }
    return text;
}

struct Decoded {
    QString text;
    QString refused;
};

Decoded decode(const QByteArray &bytes)
{
    // A spreadsheet's "Unicode text": UTF-16 with its byte-order mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        if (bytes.size() % 2 != 0)
            return {{}, u"UTF-16 のファイルが途中で切れています。"_s};
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = decoder.decode(QByteArrayView(bytes).sliced(2));
        return {withoutLoneSurrogates(text), {}};
    }
    const bool mark = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = QByteArrayView(bytes).sliced(mark ? 3 : 0);
    // Invalid UTF-8 sequences become U+FFFD: their lines are refused.
    if (mark || QUtf8StringView(body).isValidUtf8() || damagedUtf8(body))
        return {QString::fromUtf8(body), {}};
    const QString cp932 = decodeCp932(body.toByteArray());
    if (!cp932.contains(kReplacement))
        return {cp932, {}};
    return {{}, u"文字コードが UTF-8 でもシフト JIS でもありません。UTF-8 で保存しなおしてください。"_s};
}

// ----------------------------------------------------------------- records

// One line of the list, or several when a quoted field holds line ends.
struct Record {
    int line = 0;        // its first line in the file, from 1
    qsizetype begin = 0; // its text in the list, without the line end
    qsizetype end = 0;
    QStringList fields;
    bool unclosed = false; // a quote opened and never closed: the record runs to the end
};

// Reads records one by one: fields separated by `separator` (a comma or a
// tab) with RFC 4180 quoting, or with no separator whole lines as one field.
// CR LF, LF and a bare CR all end a line.
class Reader {
public:
    Reader(const QString &text, char16_t separator) : m_text(text), m_separator(separator) {}

    bool next(Record &r)
    {
        const qsizetype n = m_text.size();
        if (m_at >= n)
            return false;
        r = Record{};
        r.line = m_line;
        r.begin = m_at;
        QString field;
        bool quoted = false; // the field had a quoted part
        for (;;) {
            if (m_at >= n) {
                r.end = m_at;
                break;
            }
            const QChar c = m_text[m_at];
            // A quote opens a quoted part at the start of a field (blanks
            // before it, as hand-written CSV has them, are dropped).
            if (m_separator != 0 && c == u'"' && !quoted && field.trimmed().isEmpty()) {
                quoted = true;
                field.clear();
                ++m_at;
                if (!readQuoted(field)) {
                    r.unclosed = true;
                    r.end = m_at;
                    break;
                }
                continue;
            }
            if (const qsizetype e = lineEnd(m_at)) {
                r.end = m_at;
                m_at += e;
                ++m_line;
                break;
            }
            if (m_separator != 0 && c == QChar(m_separator)) {
                r.fields << field;
                field.clear();
                quoted = false;
                ++m_at;
                continue;
            }
            field += c;
            ++m_at;
        }
        r.fields << field;
        return true;
    }

private:
    // The length of the line end at `at`; 0 when there is none.
    qsizetype lineEnd(qsizetype at) const
    {
        if (m_text[at] == u'\n')
            return 1;
        if (m_text[at] == u'\r')
            return at + 1 < m_text.size() && m_text[at + 1] == u'\n' ? 2 : 1;
        return 0;
    }

    // The rest of a quoted part after its opening quote; false when the
    // closing quote never comes.
    bool readQuoted(QString &field)
    {
        const qsizetype n = m_text.size();
        while (m_at < n) {
            const QChar c = m_text[m_at];
            if (c == u'"') {
                if (m_at + 1 < n && m_text[m_at + 1] == u'"') {
                    field += u'"';
                    m_at += 2;
                    continue;
                }
                ++m_at;
                return true;
            }
            if (const qsizetype e = lineEnd(m_at)) {
                field += m_text.sliced(m_at, e);
                m_at += e;
                ++m_line;
                continue;
            }
            field += c;
            ++m_at;
        }
        return false;
    }

    const QString &m_text;
    const char16_t m_separator;
    qsizetype m_at = 0;
    int m_line = 1;
};

// Lines skipped without a word: empty ones (in a spreadsheet's export, a row
// of empty cells too) and those starting with #.
bool skipped(const QString &text, const Record &r)
{
    const QString line = text.sliced(r.begin, r.end - r.begin).trimmed();
    if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u'＃'))
        return true;
    for (const QString &f : r.fields)
        if (!f.trimmed().isEmpty())
            return false;
    return true;
}

// The separator of the list: a comma (CSV) or a tab when at least half of the
// lines that count have one outside quotes; else none (a plain list).
char16_t separatorOf(const QString &text)
{
    for (const char16_t separator : {u',', u'\t'}) {
        Reader reader(text, separator);
        Record r;
        int lines = 0;
        int separated = 0;
        while (reader.next(r)) {
            if (skipped(text, r))
                continue;
            ++lines;
            if (r.fields.size() > 1)
                ++separated;
        }
        if (separated > 0 && 2 * separated >= lines)
            return separator;
    }
    return 0;
}

// ------------------------------------------------------------------ fields

int digitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'０' && c <= u'９')
        return c.unicode() - u'０';
    return -1;
}

bool isPlainSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000' || c == u',' || c == u'，' || c == u'、';
}

bool isComma(QChar c) { return c == u',' || c == u'，' || c == u'、'; }

// A line of a plain list as fields: the number, then the name; after a tab or
// a comma the rest splits into columns (name, reading, ...), after blanks it
// is the name whole. A line that does not start with a number followed by a
// separator stays one field, for the number's check to say what is wrong.
QStringList plainFields(const QString &line)
{
    const QString s = line.trimmed();
    qsizetype k = 0;
    while (k < s.size() && digitValue(s[k]) >= 0)
        ++k;
    if (k == 0 || k == s.size() || !isPlainSeparator(s[k]))
        return {s};
    qsizetype rest = k;
    bool tab = false;
    bool comma = false;
    while (rest < s.size() && isPlainSeparator(s[rest])) {
        tab = tab || s[rest] == u'\t';
        comma = comma || isComma(s[rest]);
        ++rest;
    }
    QStringList fields{s.left(k)};
    const QString tail = s.sliced(rest);
    if (tab)
        fields << tail.split(u'\t');
    else if (comma)
        fields << tail.split(QRegularExpression(u"[,，、]"_s));
    else
        fields << tail;
    return fields;
}

// The words of a heading line of a plain list.
QStringList plainWords(const QString &line)
{
    static const QRegularExpression separators(u"[ \\t\\x{3000},，、]+"_s);
    return line.trimmed().split(separators, Qt::SkipEmptyParts);
}

enum class NumberRead { Number, None, TextAfter };

// An attendance number: the whole field in ASCII or full-width digits.
NumberRead readNumber(const QString &field, int *number)
{
    const QString s = field.trimmed();
    qsizetype k = 0;
    int value = 0;
    for (; k < s.size() && digitValue(s[k]) >= 0; ++k)
        value = std::min(value * 10 + digitValue(s[k]), 1000000); // any larger is out of range alike
    *number = value;
    if (k == 0)
        return NumberRead::None;
    return k == s.size() ? NumberRead::Number : NumberRead::TextAfter;
}

enum class Heading { None, Number, Name, Reading };

Heading headingOf(const QString &field)
{
    QString s = field.normalized(QString::NormalizationForm_KC).toCaseFolded();
    s.removeIf([](QChar c) { return c.isSpace(); });
    static const QStringList numbers{u"番号"_s, u"出席番号"_s, u"no"_s, u"no."_s, u"number"_s};
    static const QStringList names{u"氏名"_s, u"名前"_s, u"なまえ"_s, u"児童名"_s, u"児童氏名"_s, u"name"_s};
    static const QStringList readings{u"ふりがな"_s, u"フリガナ"_s, u"よみ"_s,  u"よみがな"_s, u"読み"_s,
                                      u"読みがな"_s, u"カナ"_s,     u"かな"_s, u"reading"_s};
    if (numbers.contains(s))
        return Heading::Number;
    if (names.contains(s))
        return Heading::Name;
    if (readings.contains(s))
        return Heading::Reading;
    return Heading::None;
}

struct Columns {
    qsizetype number = 0;
    qsizetype name = 1;
    qsizetype reading = 2; // -1: none
};

// The columns a heading line names; false when it names none.
bool headingColumns(const QStringList &fields, Columns *columns, QString *missing)
{
    Columns c{-1, -1, -1};
    bool any = false;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        qsizetype *slot = nullptr;
        switch (headingOf(fields[i])) {
        case Heading::Number: slot = &c.number; break;
        case Heading::Name: slot = &c.name; break;
        case Heading::Reading: slot = &c.reading; break;
        case Heading::None: break;
        }
        if (!slot)
            continue;
        any = true;
        if (*slot < 0)
            *slot = i;
    }
    if (!any)
        return false;
    if (c.number < 0)
        *missing = u"番号"_s;
    else if (c.name < 0)
        *missing = u"氏名"_s;
    *columns = c;
    return true;
}

qsizetype characters(const QString &s)
{
    qsizetype n = 0;
    for (QChar c : s)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

// Line ends, control characters and invisible format characters (such as the
// one that turns text right to left) have no place in a name.
bool hasHiddenCharacters(const QString &s)
{
    for (QChar c : s)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    return false;
}

// The line as the report shows it: on one line, without control characters,
// at most kShownText characters.
QString shown(QString text)
{
    text.replace(u"\r\n"_s, u"↵"_s).replace(u'\r', u'↵').replace(u'\n', u'↵');
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QChar(kReplacement);
    text = text.trimmed();
    if (text.size() > kShownText) {
        qsizetype cut = kShownText;
        if (text[cut - 1].isHighSurrogate())
            --cut;
        text = text.left(cut) + u'…';
    }
    return text;
}

} // namespace

QString problemText(const RosterProblem &problem)
{
    return u"%1 行目「%2」: %3"_s.arg(problem.line).arg(problem.text, problem.reason);
}

Roster parseRoster(const QByteArray &bytes, const QString &klass)
{
    Roster roster;
    if (bytes.size() > kMaxRosterBytes) {
        roster.refused = u"ファイルが %1 KB をこえています。ひとつのクラスの名簿ではないようです。"_s.arg(kMaxRosterBytes / 1024);
        return roster;
    }
    const Decoded decoded = decode(bytes);
    if (!decoded.refused.isEmpty()) {
        roster.refused = decoded.refused;
        return roster;
    }
    QString text = decoded.text;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1); // a second byte-order mark
    const char16_t separator = separatorOf(text);
    const bool plain = separator == 0;

    Columns columns;
    bool headingFound = false;
    bool numbered = false; // a line of a child came: no heading after it
    int lines = 0;         // lines of children, taken or refused
    QHash<int, int> lineOfNumber;
    Reader reader(text, separator);
    Record r;
    while (reader.next(r)) {
        if (skipped(text, r))
            continue;
        const QString raw = text.sliced(r.begin, r.end - r.begin);
        const QStringList fields = plain ? plainFields(raw) : r.fields;
        int number = 0;
        const NumberRead read = readNumber(fields.value(columns.number), &number);
        // A heading may follow a title line (「2024年度　名簿」), never a child.
        if (!numbered && !headingFound && read != NumberRead::Number) {
            Columns named;
            QString missing;
            if (headingColumns(plain ? plainWords(raw) : fields, &named, &missing)) {
                if (!missing.isEmpty()) {
                    roster.refused = u"見出しの行（%1 行目）に%2の列がありません。"_s.arg(r.line).arg(missing);
                    roster.problems.clear();
                    return roster;
                }
                if (plain && (named.number != 0 || named.name != 1 || (named.reading >= 0 && named.reading != 2))) {
                    roster.refused = u"見出しの行（%1 行目）: 空白で区切った名簿では、列を 番号、氏名、ふりがな の順にしてください。"_s.arg(r.line);
                    roster.problems.clear();
                    return roster;
                }
                columns = named;
                headingFound = true;
                continue;
            }
        }
        numbered = numbered || read == NumberRead::Number;
        if (++lines > kMaxClassSize)
            continue; // counted only: the list is refused below
        const auto refuse = [&](const QString &reason) { roster.problems.append({r.line, reason, shown(raw)}); };
        const QString name = fields.value(columns.name).trimmed();
        const QString reading = columns.reading >= 0 ? fields.value(columns.reading).trimmed() : QString();
        if (r.unclosed)
            refuse(u"引用符（\"）が閉じていないので、この行から最後までを読めません。"_s);
        else if (raw.contains(kReplacement))
            refuse(u"読めない文字があります（文字コードのこわれたところがあります）。"_s);
        else if (read == NumberRead::None)
            refuse(u"番号がありません。"_s);
        else if (read == NumberRead::TextAfter)
            refuse(u"番号のすぐあとに文字が続いています（題や見出しの行は取り込みません）。"_s);
        else if (number < 1 || number > kMaxAttendanceNumber)
            refuse(u"番号は 1 から %1 までです。"_s.arg(kMaxAttendanceNumber));
        else if (name.isEmpty())
            refuse(u"名前がありません。"_s);
        else if (hasHiddenCharacters(name) || hasHiddenCharacters(reading))
            refuse(u"名前かふりがなに、改行や目に見えない文字があります。"_s);
        else if (characters(name) > kMaxNameLength)
            refuse(u"名前が長すぎます（%1 文字まで）。"_s.arg(kMaxNameLength));
        else if (characters(reading) > kMaxNameLength)
            refuse(u"ふりがなが長すぎます（%1 文字まで）。"_s.arg(kMaxNameLength));
        else if (const auto first = lineOfNumber.constFind(number); first != lineOfNumber.cend())
            refuse(u"番号 %1 は %2 行目と同じです（先の行の子どもを取り込みました）。"_s.arg(number).arg(*first));
        else {
            lineOfNumber.insert(number, r.line);
            roster.children.append({klass, number, name, reading});
        }
    }
    if (lines > kMaxClassSize) {
        roster = Roster{};
        roster.refused = u"子どもの行が %1 行あります。1 クラスは %2 人までなので、ひとつのクラスの名簿ではないようです。"_s
                             .arg(lines)
                             .arg(kMaxClassSize);
    } else if (roster.children.isEmpty()) {
        roster.refused = u"名簿に子どもがひとりもいません。"_s;
    }
    return roster;
}

} // namespace kit::records
