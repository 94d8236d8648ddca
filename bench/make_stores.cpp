// Makes class record stores of a school's size for the teacher's view's
// benchmarks: the tables made by the kit's own Store (the schema of
// kit/records/schema.h, as the programs make it), the class lists imported
// through it, then rows shaped like the drills' (each drill's kinds and
// problems as its window describes them, typed answers, right and wrong at a
// child's rate, first tries, times, sets with scores, prints, deliveries)
// loaded in bulk: SQLite through one prepared statement a table in large
// transactions, PostgreSQL through COPY. The indexes of the two large tables
// are dropped while loading and made again with their own statements, so the
// store ends with exactly the schema it started with. Always the same rows for
// a seed.
//
//   make_stores small|a|b|c URL [--seed N] [--answers N]
//
//   small  one class of 35, one term, 11 k answers (the view's everyday case)
//   a      one class of 35 children, one term, 0.4 M answers
//   b      one school: 6 grades x 4 classes x 30 children, one year, 4 M
//   c      the same school over five years, 20 M
//
// URL is a SQLite file (made anew) or postgresql:///db?host=...&port=...&user=...
// (its tables emptied first: the teacher's role owns them).
#include "kit/base/days.h"
#include "kit/records/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// ---------------------------------------------------------------- times

using kit::civilFromDays;
using kit::daysFromCivil;

// A record time as the drills write it: "2026-12-13T10:00:00.000Z".
std::string recordTime(int64_t ms)
{
    // Splits milliseconds since the epoch into whole days and seconds of the day. For example,
    // 90061001 ms gives 90061 s, which is day 1 with 3661 s left over, printed as 01:01:01.001 on
    // the day after day 0.
    int64_t s = ms / 1000;
    const int64_t days = s / 86400;
    int64_t rest = s % 86400;
    int y, m, d;
    // Turns the day count into the calendar year, month and day of the date part.
    civilFromDays(days, y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", y, m, d, int(rest / 3600),
                  int(rest / 60 % 60), int(rest % 60), int(ms % 1000));
    return buf;
}

// ---------------------------------------------------------------- the drills

std::mt19937_64 rng;
// Every draw comes from the one generator that main seeds, so the order of calls fixes every row.
// Adding or removing a draw anywhere changes all the rows made after it.
double uniform() { return std::uniform_real_distribution<double>(0, 1)(rng); }
// Both bounds are included, so between(0, 5) has six outcomes, which matches the six cases of
// wrongFor's switch.
int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); } // both included
// Returns an element of v chosen uniformly; v must not be empty.
template <class T>
const T &pick(const std::vector<T> &v) { return v[std::size_t(between(0, int(v.size()) - 1))]; }

// Builds a random UUID as text from two 64-bit draws. The third group always starts with 4, and
// the fourth group lies between 8000 and bfff, because 0x8000 is ORed with a 14-bit value.
std::string uuid()
{
    const uint64_t a = rng(), b = rng();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-%04x-%012llx", unsigned(a >> 32), unsigned(a >> 16 & 0xffff),
                  unsigned(a & 0xfff), unsigned(0x8000 | (b >> 48 & 0x3fff)),
                  static_cast<unsigned long long>(b & 0xffffffffffffULL));
    return buf;
}
// Numbers are written in plain decimal with no padding, the same as every answer and problem text
// built from them.
std::string num(long long n) { return std::to_string(n); }

// One problem as a drill would show it: the problem text, and the answer as a child would type it
// when right.
struct Problem {
    std::string text;
    std::string answer;
    double hardness; // taken off a child's chance of a right first answer
};

// A wrong answer a child might type for `answer`: near it, a digit off, or
// another shape of it.
std::string wrongFor(const std::string &answer)
{
    // The answer takes the numeric path only when strtol consumes the whole string. An empty
    // string also leaves end at '\0', which is why the emptiness check is needed.
    char *end = nullptr;
    const long v = std::strtol(answer.c_str(), &end, 10);
    if (end && *end == '\0' && !answer.empty()) {
        // The six outcomes are equally likely. Case 3 swaps the digits of a two-digit number, so
        // 37 becomes 73; numbers of 10 or less get 2 added instead.
        switch (between(0, 5)) {
        case 0: return num(v + 1);
        case 1: return num(v - 1);
        case 2: return num(v + 10);
        case 3: return num(v > 10 ? v % 10 * 10 + v / 10 : v + 2);
        case 4: return num(v * 2);
        default: return num(v + between(2, 5));
        }
    }
    // Fractions, decimals, units: change one digit.
    std::string w = answer;
    // Each digit moves forward by 1 to 8, wrapping modulo 10, so every digit it touches really
    // changes. After each change there is a 60% chance to stop, so at least one digit changes
    // whenever the answer has any.
    for (char &c : w)
        if (c >= '0' && c <= '9') {
            c = char('0' + (c - '0' + between(1, 8)) % 10);
            if (uniform() < 0.6)
                break;
        }
    // An answer with no digits comes out of the loop unchanged. It gets a "0" appended, so the
    // wrong answer never equals the right one.
    return w == answer ? answer + "0" : w;
}

// One drill program as the generator sees it. make receives an index into kinds and returns a
// fresh problem of that kind. The lambdas capture nothing, so they convert to this plain function
// pointer.
struct Drill {
    std::string program;
    std::vector<std::string> kinds;
    Problem (*make)(int kind);
    bool hints; // "could be simpler" answers (a fraction not reduced)
};

// The kinds as each window names them (kindText/describe), the problems as
// their windows show them.
const std::vector<Drill> &drills()
{
    // Built once, on the first call. The order of this list must match the columns of kUse,
    // because generate uses the same index into both.
    static const std::vector<Drill> list = {
        {"permo8",
         {"たしざん", "ひきざん", "０もはいったたしざん", "０もはいったひきざん", "たしざん・じゅんばんにやる",
          "ひきざん・じゅんばんにやる"},
         [](int kind) {
             // Only kinds 2 and 3 allow a to be 0. Even kinds ask "a と □ で 10" and odd kinds ask
             // "10 は a と □". For example, a = 3 gives answer 7 with hardness 0.2.
             const int a = between(kind == 2 || kind == 3 ? 0 : 1, 9);
             if (kind % 2 == 0)
                 return Problem{num(a) + " と □ で 10", num(10 - a), a == 3 || a == 4 ? 0.2 : 0.02};
             return Problem{"10 は " + num(a) + " と □", num(10 - a), a == 2 || a == 6 ? 0.25 : 0.05};
         },
         false},
        {"permo7",
         {"たしざんだけ(１けた)", "ひきざんだけ(10まで)", "ひきざんだけ(20まで)", "たしざん・ひきざん", "かけざん入り",
          "わりざん入り", "かけざん・わりざん", "かっこつき"},
         [](int kind) {
             // a and b range over 1 to 9, and c ranges over 1 to 5.
             const int a = between(1, 9), b = between(1, 9), c = between(1, 5);
             switch (kind) {
             case 0: return Problem{num(a) + "＋" + num(b) + "＋" + num(c), num(a + b + c), 0.02};
             case 1: {
                 // Capping x at 10 − c keeps the answer from going below zero. For example, c = 5
                 // and b = 9 give "10－5－5" with answer 0.
                 const int x = std::min(b, 10 - c);
                 return Problem{"10－" + num(c) + "－" + num(x), num(10 - c - x), 0.05};
             }
             case 2: return Problem{num(10 + a) + "－" + num(b) + "－" + num(c), num(10 + a - b - c), 0.1};
             case 3: return Problem{num(a) + "＋" + num(b) + "－" + num(c), num(a + b - c), 0.1};
             case 4: return Problem{num(a) + "＋" + num(b) + "×" + num(c), num(a + b * c), 0.2};
             // The first number is built as a·c + b so that removing b·c ÷ c = b leaves a·c. For
             // example, a = 2, b = 3, c = 4 gives "11－12÷4" with answer 8.
             case 5: return Problem{num(a * c + b) + "－" + num(b * c) + "÷" + num(c), num(a * c), 0.22};
             // b·c divided by c is exactly b, so the answer a·b is always a whole number.
             case 6: return Problem{num(a) + "×" + num(b * c) + "÷" + num(c), num(a * b), 0.25};
             default: return Problem{"（" + num(a) + "＋" + num(b) + "）×" + num(c), num((a + b) * c), 0.25};
             }
         },
         false},
        {"permo3",
         {"同分母たし算・整数部分なし・やさしい", "同分母ひき算・整数部分なし・やさしい",
          "異分母たし算・整数部分なし・やさしい", "異分母ひき算・整数部分あり・むずかしい", "かけ算・整数部分なし・やさしい",
          "わり算・整数部分なし・むずかしい", "約分・整数部分なし・やさしい"},
         [](int kind) {
             // The denominator d ranges over 3 to 9, and both numerators are proper (1 to d − 1).
             // The answers are written unreduced, which is why this drill sets hints to true.
             const int d = between(3, 9), a = between(1, d - 1), b = between(1, d - 1);
             const std::string f = "/";
             switch (kind) {
             case 0: return Problem{num(a) + f + num(d) + " ＋ " + num(b) + f + num(d), num(a + b) + f + num(d), 0.05};
             case 1: return Problem{num(std::max(a, b)) + f + num(d) + " － " + num(std::min(a, b)) + f + num(d),
                                    num(std::abs(a - b)) + f + num(d), 0.1};
             // The sum of unit fractions over d and d + 1 is (2d+1)/(d(d+1)). For example, d = 3
             // gives "1/3 ＋ 1/4" with answer 7/12.
             case 2: return Problem{"1" + f + num(d) + " ＋ 1" + f + num(d + 1), num(2 * d + 1) + f + num(d * (d + 1)), 0.35};
             case 3: return Problem{"2 " + num(a) + f + num(d) + " － 1 " + num(b) + f + num(d + 1),
                                    "1 " + num(a * (d + 1) - b * d + d * (d + 1)) + f + num(d * (d + 1)), 0.45};
             case 4: return Problem{num(a) + f + num(d) + " × " + num(b) + f + num(d + 1), num(a * b) + f + num(d * (d + 1)), 0.2};
             // Dividing by b/d with the same d cancels the denominators, leaving a/b.
             case 5: return Problem{num(a) + f + num(d) + " ÷ " + num(b) + f + num(d), num(a) + f + num(b), 0.3};
             // The problem shows a/d doubled top and bottom, and the answer is its reduced form.
             default: return Problem{num(2 * a) + f + num(2 * d), num(a) + f + num(d), 0.2};
             }
         },
         true},
        {"permo4",
         {"ｍｍ←→ｃｍ", "ｃｍ←→ｍ", "ｍｍ←→ｍ", "ｍ←→ｋｍ", "ｇ←→ｋｇ", "平方ｃｍ←→平方ｍ", "平方ｍ←→ha",
          "立方ｃｍ←→L", "割合←→％", "ｃｍ←→ｍ・せいすうだけのもんだいにする"},
         [](int kind) {
             // The three tables are indexed by kind, and each pair of units converts by the factor
             // at the same index.
             static const char *small[] = {"mm", "cm", "mm", "m", "g", "平方cm", "平方m", "立方cm", "％", "cm"};
             static const char *large[] = {"cm", "m", "m", "km", "kg", "平方m", "ha", "L", "小数", "m"};
             static const int factor[] = {10, 100, 1000, 1000, 1000, 10000, 10000, 1000, 100, 100};
             const int k = kind % 10;
             // Kind 9 uses only multiples of 100 with factor 100, so its answer is always a whole
             // number, from 1 to 30.
             const int n = kind == 9 ? 100 * between(1, 30) : between(1, 3200);
             // For example, kind 0 with n = 1234 and factor 10 gives whole 123 and part 4, so the
             // problem is "1234mm＝□cm" and the answer is "123.4".
             const int whole = n / factor[k], part = n % factor[k];
             std::string large_ = num(whole);
             if (part) {
                 std::string frac = num(part);
                 // Rounding log10(factor) gives the number of decimal places, for example 3 for
                 // 1000. The part is left-padded to that width, so part 5 with factor 1000 becomes
                 // "005", giving ".005".
                 const int digits = int(std::lround(std::log10(factor[k])));
                 frac.insert(0, std::size_t(std::max(0, digits - int(frac.size()))), '0');
                 // Trailing zeros are dropped, so part 50 with factor 1000 gives "050", then "05",
                 // then ".05".
                 while (!frac.empty() && frac.back() == '0')
                     frac.pop_back();
                 large_ += "." + frac;
             }
             return Problem{num(n) + small[k] + "＝□" + large[k], large_, 0.1 + 0.03 * k};
         },
         false},
        {"permo5",
         {"量→割合", "割合→量", "割合←→量", "量→百分率", "百分率→量", "量←→百分率", "量・割合・百分率",
          "割合←→百分率", "割合→歩合", "歩合→割合"},
         [](int kind) {
             // whole is a multiple of 20 from 20 to 200, so whole/4 is exact. part/whole is then
             // always 25%, 50% or 75%, and every percentage below is a whole number.
             const int whole = 20 * between(1, 10), part = whole / 4 * between(1, 3);
             // Taking kind modulo 5 makes kinds 5 to 9 reuse the five problem shapes of kinds 0 to
             // 4.
             switch (kind % 5) {
             case 0: return Problem{num(part) + " は " + num(whole) + " の □ 倍",
                                    "0." + num(part * 100 / whole).substr(0, 2), 0.15};
             case 1: return Problem{num(whole) + " の 0." + num(part * 100 / whole) + " 倍は □", num(part), 0.1};
             case 2: return Problem{num(part) + " は " + num(whole) + " の □ ％", num(part * 100 / whole), 0.25};
             case 3: return Problem{num(whole) + " の " + num(part * 100 / whole) + " ％は □", num(part), 0.2};
             // For example, whole = 40 and part = 10 give 25%, and the answer is "2割5分0厘".
             default: return Problem{"0." + num(part * 100 / whole) + " は □割□分□厘",
                                     num(part * 10 / whole) + "割" + num(part * 100 / whole % 10) + "分0厘", 0.3};
             }
         },
         false},
        {"permo1",
         {"たし算のおはなし", "ひき算のおはなし", "たし算, ひき算", "かけ算のもんだい"},
         [](int kind) {
             // The two things are drawn independently, so t and u can be the same.
             static const char *things[] = {"りんご", "みかん", "あめ", "えんぴつ", "ノート", "はな"};
             const int a = between(2, 9), b = between(1, 9);
             const std::string t = things[between(0, 5)], u = things[between(0, 5)];
             switch (kind) {
             case 0: return Problem{t + "が " + num(a) + "こ あります。" + num(b) + "こ もらいました。ぜんぶで なんこ？",
                                    num(a + b), 0.1};
             case 1: return Problem{t + "が " + num(a + b) + "こ あります。" + num(b) + "こ たべました。のこりは なんこ？",
                                    num(a), 0.12};
             // This text contains "\r\n". PgSink::field escapes both characters for COPY, and
             // SQLite stores them as given.
             case 2: return Problem{t + "が " + num(a) + "こ。" + u + "が " + num(b) + "こ。\r\nあわせて なんこ？",
                                    num(a + b), 0.1};
             default: return Problem{t + "を " + num(a) + "こずつ " + num(b) + "人に くばります。ぜんぶで なんこ？",
                                     num(a * b), 0.2};
             }
         },
         false},
    };
    return list;
}

// How often each grade's classes use each drill (permo8 permo7 permo3 permo4 permo5 permo1).
const std::array<std::array<double, 6>, 7> kUse = {{
    {3, 3, 2, 2, 2, 2}, // one class alone (store a): every drill
    {6, 3, 0.2, 0.2, 0.1, 1},
    {3, 6, 0.3, 0.5, 0.2, 2},
    {1, 5, 1, 3, 0.5, 2},
    {0.5, 3, 4, 3, 1, 2},
    {0.3, 2, 4, 2, 4, 1.5},
    {0.2, 2, 3, 1.5, 5, 2},
}};

// ---------------------------------------------------------------- children

struct Name {
    // The written name and its kana reading. importClass later receives both.
    const char *kanji;
    const char *reading;
};
const Name kFamily[] = {
    {"青木", "あおき"}, {"石川", "いしかわ"}, {"伊藤", "いとう"}, {"上田", "うえだ"}, {"遠藤", "えんどう"},
    {"大野", "おおの"}, {"岡田", "おかだ"},   {"小川", "おがわ"}, {"加藤", "かとう"}, {"木村", "きむら"},
    {"工藤", "くどう"}, {"小林", "こばやし"}, {"斎藤", "さいとう"}, {"佐藤", "さとう"}, {"清水", "しみず"},
    {"鈴木", "すずき"}, {"高橋", "たかはし"}, {"田中", "たなか"}, {"中村", "なかむら"}, {"渡辺", "わたなべ"},
};
const Name kGiven[] = {
    {"陽翔", "はると"}, {"結衣", "ゆい"},   {"蓮", "れん"},     {"さくら", "さくら"}, {"湊", "みなと"},
    {"陽菜", "ひな"},   {"悠真", "ゆうま"}, {"芽依", "めい"},   {"大和", "やまと"},   {"凛", "りん"},
    {"樹", "いつき"},   {"美咲", "みさき"}, {"颯太", "そうた"}, {"葵", "あおい"},     {"陽向", "ひなた"},
    {"心春", "こはる"}, {"蒼", "あお"},     {"紬", "つむぎ"},   {"律", "りつ"},       {"結菜", "ゆいな"},
    {"朝陽", "あさひ"}, {"杏", "あん"},     {"海斗", "かいと"}, {"莉子", "りこ"},     {"悠人", "ゆうと"},
};

// One child of a class for one school year. Their chance of a right first answer grows in a
// straight line from talent to talent + growth over the school days.
struct Kid {
    std::string name, reading;
    double talent; // chance of a right first answer at the year's start
    double growth; // how much it rises over the year
};

// ---------------------------------------------------------------- rows

struct Answer {
    // judgement always points to a string literal, which is what lets SqliteSink bind it as
    // SQLITE_STATIC. inSet = false stores a NULL set_id, and typedNull = true stores a NULL typed.
    std::string id, setId, at, machine, program, klass, name, kind, problem, typed;
    int child = 0, problemNumber = 0, ms = 0;
    bool inSet = true, typedNull = false, firstTry = false;
    const char *judgement = "right";
};
struct Set {
    std::string id, machine, program, klass, name, kind, started, ended;
    // problems is the number of problems in every set that generate makes, so score =
    // firstTryRight × 100 / 10.
    int child = 0, problems = 10, firstTryRight = 0, score = 0, shown = 0;
};
struct Print {
    std::string id, at, machine, program, kind;
    int problems = 0, copies = 0;
};
struct Delivery {
    std::string id, at, machine, account;
    int records = 0, setAside = 0;
};

// Where the rows go.
class Sink {
public:
    // A sink is used in a fixed order: begin once, then any number of rows, then end once. error
    // keeps the first failure, and either begin or end returning false means error says why.
    virtual ~Sink() = default;
    virtual bool begin() = 0;
    virtual void answer(const Answer &) = 0;
    virtual void set(const Set &) = 0;
    virtual void print(const Print &) = 0;
    virtual void delivery(const Delivery &) = 0;
    virtual bool end() = 0;
    std::string error;
};

// The statements that make the indexes of the large tables, but for their
// primary keys (which stay).
const char *kLoadedTables = "('answers', 'sets', 'prints', 'deliveries')";

// Loads rows into an existing SQLite file through four prepared INSERTs inside long transactions.
// The indexes are dropped in begin and remade in end.
class SqliteSink : public Sink {
public:
    explicit SqliteSink(std::string path) : m_path(std::move(path)) {}
    // sqlite3_finalize and sqlite3_close both accept null, so a sink whose begin failed partway
    // can still be destroyed.
    ~SqliteSink() override
    {
        for (sqlite3_stmt *s : m_insert)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    bool begin() override
    {
        // The file is opened without SQLITE_OPEN_CREATE, so it must already exist. main has the
        // Store make it, with its tables, before begin is called.
        if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return fail();
        // This connection only: the file keeps its own settings.
        exec("PRAGMA synchronous = OFF");
        // A negative cache_size is measured in KiB, so this asks for about 1 GB of page cache on
        // this connection.
        exec("PRAGMA cache_size = -1000000");
        // Automatic indexes, such as those for primary keys and UNIQUE constraints, have NULL sql
        // and are left alone. The others are saved as pairs of name and CREATE statement so that
        // end can run them again.
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(m_db,
                           (std::string("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                        "AND tbl_name IN ") + kLoadedTables)
                               .c_str(),
                           -1, &q, nullptr);
        while (sqlite3_step(q) == SQLITE_ROW)
            m_indexes.push_back({reinterpret_cast<const char *>(sqlite3_column_text(q, 0)),
                                 reinterpret_cast<const char *>(sqlite3_column_text(q, 1))});
        sqlite3_finalize(q);
        // Dropping the indexes means the inserts only maintain the tables. A failed drop leaves
        // error set and stops begin.
        for (const auto &[name, sql] : m_indexes)
            if (!exec("DROP INDEX " + name))
                return false;
        // The column order of each statement must match the positions bound in answer, set, print
        // and delivery.
        const char *sql[] = {
            "INSERT INTO answers (id, set_id, answered_at, machine, program, class_name, child_number, child_name, "
            "kind, problem_number, problem, typed, judgement, first_try, ms) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            "INSERT INTO sets (id, machine, program, class_name, child_number, child_name, kind, started_at, ended_at, "
            "problem_count, first_try_right, score, answers_shown) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            "INSERT INTO prints (id, printed_at, machine, program, kind, problem_count, copies) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            "INSERT INTO deliveries (id, delivered_at, machine, account, records, set_aside) VALUES (?, ?, ?, ?, ?, ?)",
        };
        // m_insert[0] to [3] serve answer, set, print and delivery in that order.
        for (std::size_t i = 0; i < 4; ++i)
            if (sqlite3_prepare_v2(m_db, sql[i], -1, &m_insert[i], nullptr) != SQLITE_OK)
                return fail();
        // The transaction opened here is committed and reopened every 500000 rows by step, and
        // committed for the last time in end.
        return exec("BEGIN");
    }
    void answer(const Answer &a) override
    {
        sqlite3_stmt *s = m_insert[0];
        text(s, 1, a.id);
        // An answer made outside any set gets a NULL set_id.
        a.inSet ? text(s, 2, a.setId) : (void)sqlite3_bind_null(s, 2);
        text(s, 3, a.at);
        text(s, 4, a.machine);
        text(s, 5, a.program);
        text(s, 6, a.klass);
        sqlite3_bind_int(s, 7, a.child);
        text(s, 8, a.name);
        text(s, 9, a.kind);
        sqlite3_bind_int(s, 10, a.problemNumber);
        text(s, 11, a.problem);
        a.typedNull ? (void)sqlite3_bind_null(s, 12) : text(s, 12, a.typed);
        sqlite3_bind_text(s, 13, a.judgement, -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 14, a.firstTry);
        sqlite3_bind_int(s, 15, a.ms);
        // step runs while a is still alive. It has to, because text binds the strings without
        // copying them.
        step(s);
    }
    void set(const Set &r) override
    {
        sqlite3_stmt *s = m_insert[1];
        text(s, 1, r.id);
        text(s, 2, r.machine);
        text(s, 3, r.program);
        text(s, 4, r.klass);
        sqlite3_bind_int(s, 5, r.child);
        text(s, 6, r.name);
        text(s, 7, r.kind);
        text(s, 8, r.started);
        text(s, 9, r.ended);
        sqlite3_bind_int(s, 10, r.problems);
        sqlite3_bind_int(s, 11, r.firstTryRight);
        sqlite3_bind_int(s, 12, r.score);
        sqlite3_bind_int(s, 13, r.shown);
        step(s);
    }
    void print(const Print &p) override
    {
        sqlite3_stmt *s = m_insert[2];
        text(s, 1, p.id);
        text(s, 2, p.at);
        text(s, 3, p.machine);
        text(s, 4, p.program);
        text(s, 5, p.kind);
        sqlite3_bind_int(s, 6, p.problems);
        sqlite3_bind_int(s, 7, p.copies);
        step(s);
    }
    void delivery(const Delivery &d) override
    {
        sqlite3_stmt *s = m_insert[3];
        text(s, 1, d.id);
        text(s, 2, d.at);
        text(s, 3, d.machine);
        text(s, 4, d.account);
        sqlite3_bind_int(s, 5, d.records);
        sqlite3_bind_int(s, 6, d.setAside);
        step(s);
    }
    bool end() override
    {
        // After any failed row, the last batch is not committed and the indexes are not remade.
        // Batches committed earlier stay in the file.
        if (!error.empty() || !exec("COMMIT"))
            return false;
        // Runs the saved CREATE INDEX statements, so the file ends with the same indexes it had
        // before begin.
        for (const auto &[name, sql] : m_indexes)
            if (!exec(sql))
                return false;
        return true;
    }

private:
    // SQLITE_STATIC makes SQLite read the caller's bytes when the statement steps. The string must
    // therefore outlive the step that follows.
    static void text(sqlite3_stmt *s, int i, const std::string &v)
    {
        sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_STATIC);
    }
    // Only the first error is kept. The reset lets the same statement be bound and run for the
    // next row.
    void step(sqlite3_stmt *s)
    {
        if (sqlite3_step(s) != SQLITE_DONE && error.empty())
            fail();
        sqlite3_reset(s);
        // Large transactions, but not one of 20 million rows.
        if (++m_rows % 500000 == 0)
            exec("COMMIT"), exec("BEGIN");
    }
    bool exec(const std::string &sql)
    {
        // On failure, fail records the message, and its false becomes the result.
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK || fail();
    }
    bool fail()
    {
        // Without a database handle there is no sqlite3_errmsg to ask, hence the fixed text.
        error = m_db ? sqlite3_errmsg(m_db) : "cannot open";
        return false;
    }

    std::string m_path;
    sqlite3 *m_db = nullptr;
    std::array<sqlite3_stmt *, 4> m_insert{};
    // Pairs of index name and CREATE statement, filled in begin and replayed in end.
    std::vector<std::pair<std::string, std::string>> m_indexes;
    long long m_rows = 0;
};

// COPY in PostgreSQL's text format: tab between fields, \N for NULL.
class PgSink : public Sink {
public:
    // Buffers each table's rows as COPY text. A table's buffer is sent as one COPY once it passes
    // 1 MiB, and whatever remains is sent in end.
    explicit PgSink(std::string url) : m_url(std::move(url)) {}
    ~PgSink() override { PQfinish(m_conn); }
    bool begin() override
    {
        m_conn = PQconnectdb(m_url.c_str());
        if (PQstatus(m_conn) != CONNECTION_OK)
            return fail(PQerrorMessage(m_conn));
        // The NOT LIKE '%_pkey' filter keeps primary-key indexes out of the list. indexdef holds a
        // complete CREATE INDEX statement, which end runs as it is.
        PGresult *r = PQexec(m_conn, (std::string("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = "
                                                  "current_schema() AND indexname NOT LIKE '%_pkey' AND tablename IN ") +
                                      kLoadedTables)
                                         .c_str());
        for (int i = 0; i < PQntuples(r); ++i)
            m_indexes.push_back({PQgetvalue(r, i, 0), PQgetvalue(r, i, 1)});
        PQclear(r);
        for (const auto &[name, sql] : m_indexes)
            if (!exec("DROP INDEX " + name))
                return false;
        // No BEGIN is issued here: each COPY that flush sends commits on its own.
        return true;
    }
    void answer(const Answer &a) override
    {
        // The fields follow the column order of kCopy[0]. Only ms, the last column, ends the line.
        std::string &b = m_rows[0];
        field(b, a.id);
        // null always adds a tab after \N, so it is used only for columns that are not last;
        // set_id and typed are both in the middle.
        a.inSet ? field(b, a.setId) : null(b);
        field(b, a.at);
        field(b, a.machine);
        field(b, a.program);
        field(b, a.klass);
        field(b, num(a.child));
        field(b, a.name);
        field(b, a.kind);
        field(b, num(a.problemNumber));
        field(b, a.problem);
        a.typedNull ? null(b) : field(b, a.typed);
        field(b, a.judgement);
        // first_try goes as the text 1 or 0.
        field(b, a.firstTry ? "1" : "0");
        field(b, num(a.ms), true);
        flushIfFull(0);
    }
    void set(const Set &r) override
    {
        std::string &b = m_rows[1];
        // Looping over pointers keeps the same column order as kCopy[1] without copying the
        // strings.
        for (const std::string *t : {&r.id, &r.machine, &r.program, &r.klass})
            field(b, *t);
        field(b, num(r.child));
        for (const std::string *t : {&r.name, &r.kind, &r.started, &r.ended})
            field(b, *t);
        field(b, num(r.problems));
        field(b, num(r.firstTryRight));
        field(b, num(r.score));
        field(b, num(r.shown), true);
        flushIfFull(1);
    }
    void print(const Print &p) override
    {
        std::string &b = m_rows[2];
        for (const std::string *t : {&p.id, &p.at, &p.machine, &p.program, &p.kind})
            field(b, *t);
        field(b, num(p.problems));
        field(b, num(p.copies), true);
        flushIfFull(2);
    }
    void delivery(const Delivery &d) override
    {
        std::string &b = m_rows[3];
        for (const std::string *t : {&d.id, &d.at, &d.machine, &d.account})
            field(b, *t);
        field(b, num(d.records));
        field(b, num(d.setAside), true);
        flushIfFull(3);
    }
    bool end() override
    {
        // Sends each table's remaining buffer. After the first failure, flush does nothing.
        for (int t = 0; t < 4; ++t)
            flush(t);
        if (!error.empty())
            return false;
        // The indexes are remade only after all the rows are in, as in SqliteSink::end.
        for (const auto &[name, sql] : m_indexes)
            if (!exec(sql))
                return false;
        // What autovacuum would soon do: the planner's figures for the new rows.
        return exec("VACUUM ANALYZE answers") && exec("VACUUM ANALYZE sets") && exec("ANALYZE prints") &&
               exec("ANALYZE deliveries");
    }

private:
    // Indexed like m_rows: answers, sets, prints, deliveries.
    static constexpr const char *kCopy[] = {
        "COPY answers (id, set_id, answered_at, machine, program, class_name, child_number, child_name, kind, "
        "problem_number, problem, typed, judgement, first_try, ms) FROM STDIN",
        "COPY sets (id, machine, program, class_name, child_number, child_name, kind, started_at, ended_at, "
        "problem_count, first_try_right, score, answers_shown) FROM STDIN",
        "COPY prints (id, printed_at, machine, program, kind, problem_count, copies) FROM STDIN",
        "COPY deliveries (id, delivered_at, machine, account, records, set_aside) FROM STDIN",
    };
    // Escapes the four characters that are special in COPY text format. A real tab becomes the two
    // characters backslash and t. Every other byte, including UTF-8, passes through unchanged.
    static void field(std::string &b, const std::string &v, bool last = false)
    {
        for (char c : v) {
            switch (c) {
            case '\\': b += "\\\\"; break;
            case '\t': b += "\\t"; break;
            case '\n': b += "\\n"; break;
            case '\r': b += "\\r"; break;
            default: b += c;
            }
        }
        b += last ? '\n' : '\t';
    }
    // The \N must not be the last field of a row, because its separator is always a tab.
    static void null(std::string &b) { b += "\\N\t"; }
    void flushIfFull(int t)
    {
        // 1 << 20 is 1048576 bytes. A buffer can exceed this by at most one row, so the int in
        // flush holds its size.
        if (m_rows[t].size() > (1 << 20))
            flush(t);
    }
    // One COPY a block of rows: each in its own transaction.
    void flush(int t)
    {
        if (m_rows[t].empty() || !error.empty())
            return;
        // A successful COPY statement answers PGRES_COPY_IN. After that the data is sent, ended,
        // and the results are read until PQgetResult returns null.
        PGresult *r = PQexec(m_conn, kCopy[t]);
        const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!copying) {
            fail(PQerrorMessage(m_conn));
            return;
        }
        PQputCopyData(m_conn, m_rows[t].data(), int(m_rows[t].size()));
        PQputCopyEnd(m_conn, nullptr);
        // Each remaining result must be read before the connection can take another command. Any
        // status other than COMMAND_OK is recorded as the error.
        while ((r = PQgetResult(m_conn))) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                fail(PQresultErrorMessage(r));
            PQclear(r);
        }
        // The buffer is cleared even after a failed COPY. The error is already set, so later
        // flushes return at once.
        m_rows[t].clear();
    }
    bool exec(const std::string &sql)
    {
        PGresult *r = PQexec(m_conn, sql.c_str());
        // TUPLES_OK is also accepted, for statements that return rows.
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok)
            fail(PQresultErrorMessage(r));
        PQclear(r);
        return ok;
    }
    bool fail(const char *why)
    {
        // The first failure's message is kept, and later ones are ignored.
        if (error.empty())
            error = why;
        return false;
    }

    std::string m_url;
    PGconn *m_conn = nullptr;
    std::array<std::string, 4> m_rows;
    std::vector<std::pair<std::string, std::string>> m_indexes;
};

// ---------------------------------------------------------------- the school

struct Plan {
    // The defaults describe one class of 35 children. main changes them for the school-sized
    // stores.
    int grades = 1, classesPerGrade = 1, childrenPerClass = 35;
    int firstGrade = 3; // with one grade: which
    int years = 1;
    // With years > 1, the school years run on from startYear one after another.
    int startYear = 2026;          // the first school year (April to March)
    bool oneTerm = false;          // September to mid-December only
    // The target number of answers across all years. generate splits it evenly per year and treats
    // it as a rate, not an exact count.
    long long answers = 0;
};

// For example, grade 3 and class 1 give "3-1".
std::string className(int grade, int klass) { return num(grade) + "-" + num(klass); }

struct Counts {
    long long answers = 0, sets = 0, prints = 0, deliveries = 0;
};

// generate passes over every school day of every year in order. For each class it fixes the week's
// drill, then sends each child's sets, answers, the teacher's prints, and each machine's day-end
// delivery to the sink. classList receives each class's children, numbered from 1, in the final
// year only.
Counts generate(const Plan &plan, Sink &sink, const std::function<void(const std::string &, const std::vector<std::pair<int, Kid>> &)> &classList)
{
    Counts n;
    const auto &list = drills();
    const int classes = plan.grades * plan.classesPerGrade;
    // Integer division: 20000000 over 5 years is 4000000 a year, and any remainder is dropped.
    const long long perYear = plan.answers / plan.years;
    for (int year = 0; year < plan.years; ++year) {
        const int y = plan.startYear + year;
        // The school days: Monday to Friday outside the holidays.
        std::vector<int64_t> days;
        // One term runs from 1 September to 18 December. A full year runs from 7 April to 19 March
        // of the next calendar year.
        const int64_t first = plan.oneTerm ? daysFromCivil(y, 9, 1) : daysFromCivil(y, 4, 7);
        const int64_t last = plan.oneTerm ? daysFromCivil(y, 12, 18) : daysFromCivil(y + 1, 3, 19);
        for (int64_t d = first; d <= last; ++d) {
            int yy, m, dd;
            civilFromDays(d, yy, m, dd);
            // (d + 4) % 7 puts day 0 on a Thursday (4). Day 4 is therefore a Monday, (4 + 4) % 7 =
            // 1.
            const int weekday = int((d + 4) % 7); // 0 Sunday
            // The holidays are 29 April to 5 May, 21 July to the end of August, and 25 December to
            // 7 January.
            const bool holiday = (m == 4 && dd >= 29) || (m == 5 && dd <= 5) || (m == 7 && dd >= 21) || m == 8 ||
                                 (m == 12 && dd >= 25) || (m == 1 && dd <= 7);
            if (weekday != 0 && weekday != 6 && !holiday)
                days.push_back(d);
        }
        // The children of the year, each with a talent, and their class lists.
        std::vector<std::vector<Kid>> kids{std::size_t(classes)};
        for (int c = 0; c < classes; ++c) {
            std::vector<std::pair<int, Kid>> listed;
            for (int i = 0; i < plan.childrenPerClass; ++i) {
                // Names are drawn with replacement, so two children in one class can share a name.
                const Name &f = kFamily[between(0, std::size(kFamily) - 1)];
                const Name &g = kGiven[between(0, std::size(kGiven) - 1)];
                Kid k{std::string(f.kanji) + " " + g.kanji, std::string(f.reading) + " " + g.reading,
                      0.5 + 0.4 * uniform(), 0.02 + 0.12 * uniform()};
                kids[std::size_t(c)].push_back(k);
                listed.push_back({i + 1, k});
            }
            // Only the final year's children are listed for import, so the class lists match the
            // names in that year's rows.
            if (year == plan.years - 1)
                classList(className(plan.grades == 1 ? plan.firstGrade : c / plan.classesPerGrade + 1,
                                    c % plan.classesPerGrade + 1),
                          listed);
        }
        const double answersPerSet = 16.5; // ten problems, some tried again (as measured)
        // The yearly answer target becomes an average number of sets per child per school day. For
        // store b, 4000000 / 16.5 is about 242424 sets, or about 337 for each of its 720 children
        // over the year.
        const double setsPerChildDay =
            double(perYear) / answersPerSet / double(classes * plan.childrenPerClass) / double(days.size());

        // Machines are named by child number alone, so a machine's count adds up the records from
        // every class that used it that day.
        std::map<std::string, int> delivered; // machine: records of the day
        for (std::size_t di = 0; di < days.size(); ++di) {
            const int64_t day = days[di];
            // Runs from 0 on the first school day up to just under 1 on the last. It drives each
            // child's growth.
            const double through = double(di) / double(days.size()); // the year so far
            for (int c = 0; c < classes; ++c) {
                const int grade = plan.grades == 1 ? plan.firstGrade : c / plan.classesPerGrade + 1;
                const std::string klass = className(grade, c % plan.classesPerGrade + 1);
                // Row 0 serves the single-class stores. The school uses rows 1 to 6, one for each
                // grade.
                const auto &use = kUse[std::size_t(plan.grades == 1 ? 0 : grade)];
                // The class's drill and kind of the week, which most of its sets are of.
                std::mt19937_64 week(uint64_t(c * 7919 + (day + 3) / 7 * 104729 + year));
                // The weights are relative. A row such as {6, 3, 0.2, 0.2, 0.1, 1} picks permo8
                // most often.
                std::discrete_distribution<int> weekly(use.begin(), use.end());
                const int weekDrill = weekly(week);
                const int weekKind = int(week() % list[std::size_t(weekDrill)].kinds.size());
                // The class's lesson in the computer room: one hour of the day.
                const int64_t lesson = day * 86400000LL + (8 * 60 + 30) * 60000LL + int64_t(between(0, 5)) * 3600000LL;
                for (int child = 1; child <= plan.childrenPerClass; ++child) {
                    const Kid &kid = kids[std::size_t(c)][std::size_t(child - 1)];
                    // e averages the daily rate, ranging from half to one and a half times it. The
                    // fractional part becomes the chance of one more set: e = 2.3 gives 2 sets, or
                    // 3 with probability 0.3.
                    double e = setsPerChildDay * (0.5 + uniform());
                    int sets = int(e) + (uniform() < e - int(e) ? 1 : 0);
                    // Child 7 uses "PC-07" and child 12 uses "PC-12". The same number shares a
                    // machine across classes.
                    const std::string machine = "PC-" + std::string(child < 10 ? "0" : "") + num(child);
                    // Tokyo time (UTC+9): the lesson's local hour is nine hours later than UTC.
                    int64_t t = lesson + int64_t(between(0, 300)) * 1000 - 9 * 3600000LL;
                    for (int s = 0; s < sets; ++s) {
                        // 70% of sets take the week's drill. The rest draw with the same weights,
                        // so they can land on it too.
                        const int di2 = uniform() < 0.7 ? weekDrill : weekly(rng);
                        const Drill &drill = list[std::size_t(di2)];
                        // The week's kind applies only when the set is on the week's drill.
                        // Otherwise the kind is drawn uniformly from that drill's kinds.
                        const int kind = di2 == weekDrill && uniform() < 0.7 ? weekKind : between(0, int(drill.kinds.size()) - 1);
                        // The fields are filled in Set's declared order. ended is left empty until
                        // the set finishes, and child comes last.
                        Set set{uuid(), machine, drill.program, klass, kid.name, drill.kinds[std::size_t(kind)],
                                recordTime(t), {}, child};
                        const bool unfinished = uniform() < 0.05; // left before the score: no set record
                        const bool outside = uniform() < 0.03;   // another child's set: answers without one
                        // Skill grows through the year and is capped at 0.98.
                        const double skill = std::min(0.98, kid.talent + kid.growth * through);
                        for (int p = 1; p <= set.problems; ++p) {
                            const Problem problem = drill.make(kind);
                            // The chance for a first try is kept between 0.15 and 0.98, however
                            // hard the problem.
                            const double chance = std::clamp(skill - problem.hardness, 0.15, 0.98);
                            bool right = false;
                            // The loop stops only on a right answer or a shown answer. A wrong
                            // answer or a hint means one more attempt at the same problem. For
                            // example, wrong then right records two answers, and only the first
                            // has firstTry.
                            for (int attempt = 0; !right; ++attempt) {
                                Answer a;
                                a.id = uuid();
                                a.setId = set.id;
                                a.inSet = !outside;
                                a.machine = machine;
                                a.program = drill.program;
                                a.klass = klass;
                                a.child = child;
                                a.name = kid.name;
                                a.kind = set.kind;
                                a.problemNumber = p;
                                a.problem = problem.text;
                                a.firstTry = attempt == 0;
                                // Time on the screen: a few seconds, longer for hard ones, now and then minutes.
                                const double base = attempt == 0 ? 4000 + 20000 * problem.hardness : 2500;
                                a.ms = int(base * std::exp(0.6 * std::normal_distribution<double>(0, 1)(rng)));
                                // About one answer in 500 takes 2 to 20 minutes. This is longer
                                // than the 5-minute cap that handSummary in kiroku_scale applies.
                                if (uniform() < 0.002)
                                    a.ms = between(120000, 1200000);
                                // From the fourth attempt onward, half the time the answer is
                                // shown instead: the answer has no typed text, it counts toward
                                // set.shown, and it ends the problem.
                                if (attempt >= 3 && uniform() < 0.5) {
                                    a.judgement = "shown"; // given up: the answer shown
                                    a.typedNull = true;
                                    ++set.shown;
                                    right = true;
                                } else if (uniform() < (attempt == 0 ? chance : 0.7)) {
                                    // A hint is possible only on a first try in a drill with
                                    // hints. It leaves right false, so the child answers the same
                                    // problem again, and it does not count as right at the first
                                    // try.
                                    if (drill.hints && uniform() < 0.08 && attempt == 0) {
                                        a.judgement = "hint"; // right, but could be simpler
                                        a.typed = problem.answer;
                                    } else {
                                        a.judgement = "right";
                                        a.typed = problem.answer;
                                        right = true;
                                        set.firstTryRight += attempt == 0;
                                    }
                                } else {
                                    a.judgement = "wrong";
                                    a.typed = wrongFor(problem.answer);
                                }
                                // The clock advances before the stamp, so answered_at marks the
                                // end of the time on screen.
                                t += a.ms;
                                a.at = recordTime(t);
                                sink.answer(a);
                                ++n.answers;
                                ++delivered[machine];
                            }
                        }
                        // Unfinished sets and answers made outside a set leave their answers
                        // without a set row. Answers made outside a set also have a NULL set_id.
                        if (!unfinished && !outside) {
                            set.ended = recordTime(t + 1500);
                            // Integer percent of first-try rights: 7 of 10 gives 70.
                            set.score = set.firstTryRight * 100 / set.problems;
                            sink.set(set);
                            ++n.sets;
                            ++delivered[machine];
                        }
                        // The gap of 5 to 40 seconds stands for the score screen and starting the
                        // next set.
                        t += int64_t(between(5, 40)) * 1000; // the score, the next start
                    }
                }
                // Now and then the teacher prints sheets for the class.
                if (uniform() < 0.1) {
                    const Drill &drill = list[std::size_t(weekDrill)];
                    sink.print({uuid(), recordTime(lesson - 9 * 3600000LL - 1800000), "PC-T" + num(c % 4 + 1),
                                drill.program, drill.kinds[std::size_t(weekKind)], 10 * between(1, 3),
                                plan.childrenPerClass});
                    ++n.prints;
                }
            }
            // Each machine's delivery at the day's end (16:00 local).
            for (auto &[machine, records] : delivered) {
                // 7:00 UTC plus up to ten minutes. About 1% of deliveries have one record set
                // aside.
                sink.delivery({uuid(), recordTime(day * 86400000LL + 7 * 3600000LL + between(0, 600000)), machine,
                               "student", records, uniform() < 0.01 ? 1 : 0});
                ++n.deliveries;
            }
            // Emptied so each day's deliveries count only that day's records.
            delivered.clear();
        }
    }
    return n;
}

} // namespace

// main checks the arguments, sets up the plan, and has the Store make or empty the tables. It then
// bulk-loads the generated rows through a sink, imports the final year's class lists through the
// Store, and prints the counts.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    QStringList args = app.arguments().mid(1);
    uint64_t seed = 2026;
    long long answers = -1;
    // --seed and --answers are taken out wherever they appear, together with their values. What
    // remains must be exactly the size and the URL, so a flag left without a value also fails the
    // usage check.
    for (qsizetype i = 0; i + 1 < args.size();) {
        if (args[i] == "--seed"_L1) {
            seed = args[i + 1].toULongLong();
            args.remove(i, 2);
        } else if (args[i] == "--answers"_L1) {
            answers = args[i + 1].toLongLong();
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (args.size() != 2) {
        err << "usage: make_stores small|a|b|c URL [--seed N] [--answers N]" << Qt::endl;
        return 2;
    }
    Plan plan;
    const QString size = args[0];
    // Stores small and a are one class of 35 in grade 3, over the autumn term only. They differ
    // only in their answer target.
    if (size == "small"_L1) {
        plan.oneTerm = true, plan.answers = 11000;
    } else if (size == "a"_L1) {
        plan.oneTerm = true, plan.answers = 400000;
    } else if (size == "b"_L1 || size == "c"_L1) {
        // Store b is one school year from 2026. Store c is five years from 2022, with five times
        // the answers.
        plan.grades = 6, plan.classesPerGrade = 4, plan.childrenPerClass = 30;
        plan.years = size == "b"_L1 ? 1 : 5;
        plan.startYear = size == "b"_L1 ? 2026 : 2022;
        plan.answers = size == "b"_L1 ? 4000000 : 20000000;
    } else {
        err << "unknown size " << size << Qt::endl;
        return 2;
    }
    // Only a positive --answers replaces the size's target; the default of -1 means the option was
    // not given.
    if (answers > 0)
        plan.answers = answers;
    // With the same seed, size and answer target, every row, UUID and name comes out the same.
    rng.seed(seed);

    const QString url = args[1];
    // The scheme alone decides which sink is used; any other URL is treated as a SQLite path.
    const bool postgres = url.startsWith("postgresql:"_L1) || url.startsWith("postgres:"_L1);
    // The -wal and -shm files are removed too, so the Store makes the file and tables from
    // nothing.
    if (!postgres)
        QFile::remove(url), QFile::remove(url + "-wal"_L1), QFile::remove(url + "-shm"_L1);
    QElapsedTimer clock;
    clock.start();
    // The tables as the teacher's view makes them, emptied on a server.
    {
        // Opening the Store in the teacher role must come before the sink. SqliteSink::begin only
        // opens an existing file, and both sinks expect the tables to be there already.
        kit::records::Store store(url, kit::records::Store::Role::Teacher);
        if (store.open() != kit::records::Store::Status::Open) {
            err << store.error() << Qt::endl;
            return 1;
        }
        if (postgres) {
            QSqlQuery q(store.database());
            // On a server the tables are emptied instead, children included, so the class import
            // after the load starts from empty lists.
            if (!q.exec(u"TRUNCATE answers, sets, prints, deliveries, children"_s)) {
                err << "cannot empty the store" << Qt::endl;
                return 1;
            }
        }
    }
    // The class lists are collected during the load and imported only after the sink's connection
    // is closed.
    std::vector<std::pair<std::string, std::vector<std::pair<int, Kid>>>> lists;
    std::unique_ptr<Sink> sink;
    if (postgres)
        sink = std::make_unique<PgSink>(url.toStdString());
    else
        sink = std::make_unique<SqliteSink>(url.toStdString());
    if (!sink->begin()) {
        err << "cannot load: " << QString::fromStdString(sink->error) << Qt::endl;
        return 1;
    }
    const Counts n = generate(plan, *sink, [&](const std::string &klass, const std::vector<std::pair<int, Kid>> &kids) {
        lists.push_back({klass, kids});
    });
    // end remakes the indexes. When it fails, the store may be left with some rows and without
    // some of its indexes.
    if (!sink->end()) {
        err << "cannot load: " << QString::fromStdString(sink->error) << Qt::endl;
        return 1;
    }
    // Closes the loading connection before the Store opens the URL again for the import.
    sink.reset();
    // The class lists through the store, with the readings of the names.
    {
        kit::records::Store store(url, kit::records::Store::Role::Teacher);
        if (store.open() != kit::records::Store::Status::Open) {
            err << store.error() << Qt::endl;
            return 1;
        }
        for (const auto &[klass, kids] : lists) {
            QList<kit::records::Child> children;
            for (const auto &[number, kid] : kids)
                children.append({QString::fromStdString(klass), number, QString::fromStdString(kid.name),
                                 QString::fromStdString(kid.reading)});
            // importClass receives each class's children with their numbers, names and readings.
            // The first failure stops the program with code 1.
            if (!store.importClass(QString::fromStdString(klass), children)) {
                err << store.error() << Qt::endl;
                return 1;
            }
        }
    }
    // The counts are the rows sent to the sink. The time covers making the tables, loading,
    // remaking the indexes and importing the class lists.
    out << size << ": " << n.answers << " answers, " << n.sets << " sets, " << n.prints << " prints, " << n.deliveries
        << " deliveries in " << QString::number(clock.elapsed() / 1000.0, 'f', 1) << " s" << Qt::endl;
    return 0;
}
