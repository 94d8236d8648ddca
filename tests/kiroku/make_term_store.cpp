// Makes a store holding a term of one class's records, for looking at the
// teacher's view as a teacher would: class 3-1 with 35 children, September
// to December 2026, four drills, each child's scores drifting over the term.
// Always the same store (a fixed seed).
//
//   make_term_store FILE
#include "kit/records/drillrecords.h"
#include "kit/records/record.h"
#include "kit/records/store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimeZone>
#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;
using kit::records::AnswerRecord;
using kit::records::Child;
using kit::records::SetRecord;
using kit::records::Store;

namespace {

// Child numbers come from positions in this list, 1 to 35.
const QStringList kNames = {
    u"青木 陽翔"_s,   u"石川 結衣"_s,   u"伊藤 蓮"_s,     u"上田 さくら"_s, u"遠藤 湊"_s,
    u"大野 陽菜"_s,   u"岡田 悠真"_s,   u"小川 芽依"_s,   u"加藤 大和"_s,   u"木村 凛"_s,
    u"工藤 樹"_s,     u"小林 美咲"_s,   u"斎藤 颯太"_s,   u"佐々木 葵"_s,   u"佐藤 陽向"_s,
    u"清水 心春"_s,   u"鈴木 蒼"_s,     u"高橋 紬"_s,     u"田中 律"_s,     u"谷口 結菜"_s,
    u"中村 朝陽"_s,   u"西田 杏"_s,     u"野口 海斗"_s,   u"橋本 莉子"_s,   u"長谷川 悠人"_s,
    u"林 ひまり"_s,   u"藤井 湊斗"_s,   u"松本 澪"_s,     u"三浦 碧"_s,     u"村上 楓"_s,
    u"森 大翔"_s,     u"山口 彩葉"_s,   u"山田 壮真"_s,   u"吉田 七海"_s,   u"渡辺 航"_s,
};

// One generated problem. answer is what a right attempt types, and hardness is subtracted from the
// child's skill when the chance of a right answer is drawn.
struct Problem {
    QString text;
    int answer;
    double hardness; // taken off a child's chance of a first-try right answer
};

// A drill: its kinds, and a problem of a kind.
struct Drill {
    QString program;
    QStringList kinds;
    // Called once per problem with an index into kinds and the shared generator. Every number a
    // drill draws comes from that generator, so the sequence of draws stays reproducible.
    std::function<Problem(int kind, QRandomGenerator &)> make;
    // When in the term (weeks from its start) the class mostly uses it.
    double from, to;
};

// The week windows overlap: permo8 0–6, permo7 3–11, permo3 8–16 and permo5 10–16. Over the 101
// days from 9/1 to 12/11, about 14.4 weeks, each school day has one to three drills to choose
// from.
QList<Drill> drills()
{
    return {
        {u"permo8"_s,
         {u"たしざん"_s, u"ひきざん"_s, u"０もはいったたしざん"_s, u"０もはいったひきざん"_s},
         [](int kind, QRandomGenerator &r) {
             // bounded's upper end is exclusive. Kinds 2 and 3 allow a from 0 to 9, and kinds 0
             // and 1 from 1 to 9.
             const int a = r.bounded(kind >= 2 ? 0 : 1, 10);
             // Even kinds ask for the number that makes 10 (a = 3 gives "3 と □ で 10", answer 7);
             // odd kinds subtract from 10. a = 3 or 4, and a = 2 or 6, are made harder.
             if (kind % 2 == 0)
                 return Problem{u"%1 と □ で 10"_s.arg(a), 10 - a, a == 3 || a == 4 ? 0.2 : 0.0};
             return Problem{u"10 － □ ＝ %1"_s.arg(a), 10 - a, a == 2 || a == 6 ? 0.25 : 0.05};
         },
         0, 6},
        {u"permo7"_s,
         {u"たしざんだけ(１けた)"_s, u"ひきざんだけ(10まで)"_s, u"たしざん・ひきざん"_s, u"かけざん入り"_s,
          u"かっこつき"_s},
         [](int kind, QRandomGenerator &r) {
             const int a = r.bounded(1, 10), b = r.bounded(1, 10), c = r.bounded(1, 6);
             switch (kind) {
             case 0: return Problem{u"%1＋%2＋%3"_s.arg(a).arg(b).arg(c), a + b + c, 0.0};
             // min(b, 10 − c) keeps the result at zero or above: c = 5 and b = 9 give 10－5－5,
             // answer 0.
             case 1: return Problem{u"10－%1－%2"_s.arg(c).arg(std::min(b, 10 - c)), 10 - c - std::min(b, 10 - c), 0.05};
             case 2: return Problem{u"%1＋%2－%3"_s.arg(a).arg(b).arg(c), a + b - c, 0.1};
             case 3: return Problem{u"%1＋%2×%3"_s.arg(a).arg(b).arg(c), a + b * c, 0.2};
             default: return Problem{u"（%1＋%2）×%3"_s.arg(a).arg(b).arg(c), (a + b) * c, 0.25};
             }
         },
         3, 11},
        {u"permo3"_s,
         {u"同分母たし算"_s, u"同分母ひき算"_s, u"異分母たし算"_s, u"約分"_s},
         [](int kind, QRandomGenerator &r) {
             // d runs 3 to 9, and a and b run 1 to d − 1, so every fraction is proper.
             const int d = r.bounded(3, 10), a = r.bounded(1, d), b = r.bounded(1, d);
             switch (kind) {
             // Only the numerator is the answer: 2/5＋1/5 gives 3.
             case 0: return Problem{u"%1/%3＋%2/%3"_s.arg(a).arg(b).arg(d), a + b, 0.05};
             // Larger minus smaller, so the numerator is never negative.
             case 1: return Problem{u"%1/%3－%2/%3"_s.arg(std::max(a, b)).arg(std::min(a, b)).arg(d), std::abs(a - b), 0.1};
             // 1/d + 1/(d − 1) has numerator 2d − 1 over d(d − 1); d = 4 gives 1/4＋1/3 = 7/12,
             // answer 7.
             case 2: return Problem{u"1/%1＋1/%2"_s.arg(d).arg(d - 1), 2 * d - 1, 0.35};
             // 2a/2d reduces to a/d, so the answer is a.
             default: return Problem{u"%1/%2 を約分"_s.arg(2 * a).arg(2 * d), a, 0.2};
             }
         },
         8, 16},
        {u"permo5"_s,
         {u"量→割合"_s, u"割合→量"_s, u"量→百分率"_s, u"百分率→量"_s},
         [](int kind, QRandomGenerator &r) {
             // whole is 20 to 100 in steps of 20, so whole/4 is exact, and part is a quarter, a
             // half or three quarters of it.
             const int whole = 20 * r.bounded(1, 6), part = whole / 4 * r.bounded(1, 4);
             switch (kind) {
             // Integer arithmetic: part 20 of whole 40 gives 200/40 = 5 割.
             case 0: return Problem{u"%1 は %2 の □ 割"_s.arg(part).arg(whole), part * 10 / whole, 0.15};
             case 1: return Problem{u"%1 の %2 割は □"_s.arg(whole).arg(part * 10 / whole), part, 0.1};
             // part 30 of whole 40 gives 3000/40 = 75 ％.
             case 2: return Problem{u"%1 は %2 の □ ％"_s.arg(part).arg(whole), part * 100 / whole, 0.25};
             default: return Problem{u"%1 の %2 ％は □"_s.arg(whole).arg(part * 100 / whole), part, 0.2};
             }
         },
         10, 16},
    };
}

QString id() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

} // namespace

// Exits 2 on a wrong argument count and 1 on any store error.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: make_term_store FILE" << Qt::endl;
        return 2;
    }
    const QString file = app.arguments().at(1);
    // The file is removed first, so each run builds the store from nothing.
    QFile::remove(file);
    Store store(file, Store::Role::Teacher);
    if (store.open() != Store::Status::Open) {
        err << store.error() << Qt::endl;
        return 1;
    }
    QList<Child> children;
    for (qsizetype i = 0; i < kNames.size(); ++i)
        children.append({u"3-1"_s, int(i) + 1, kNames[i]});
    if (!store.importClass(u"3-1"_s, children)) {
        err << store.error() << Qt::endl;
        return 1;
    }

    // A fixed seed repeats the same draws as long as they happen in the same order, so adding or
    // moving a draw changes everything after it. Ids come from QUuid, not from this generator.
    QRandomGenerator random(2026);
    const QTimeZone tokyo("Asia/Tokyo");
    const QList<Drill> list = drills();
    const QDate first(2026, 9, 1), last(2026, 12, 11);
    // Each child: a skill per drill at the start of the term, and how it moves a week.
    struct Skill {
        double start, drift;
    };
    QList<QList<Skill>> skills;
    for (qsizetype c = 0; c < children.size(); ++c) {
        QList<Skill> s;
        // talent lies between 0.55 and 0.90. Each drill's start lies within 0.1 of it and is
        // clamped to 0.3–0.97. drift lies between −0.012 and +0.028 per week.
        const double talent = 0.55 + 0.35 * random.generateDouble();
        for (qsizetype d = 0; d < list.size(); ++d)
            s.append({std::clamp(talent - 0.1 + 0.2 * random.generateDouble(), 0.3, 0.97),
                      -0.012 + 0.04 * random.generateDouble()});
        skills.append(s);
    }

    QList<QJsonObject> records;
    qint64 answers = 0, sets = 0;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // dayOfWeek 6 and 7 are Saturday and Sunday.
        if (day.dayOfWeek() > 5)
            continue;
        const double week = first.daysTo(day) / 7.0;
        for (qsizetype c = 0; c < children.size(); ++c) {
            // On each school day a child does a set with a chance of 0.3.
            if (random.generateDouble() > 0.3)
                continue;
            // The drills of this part of the term.
            QList<qsizetype> now;
            for (qsizetype d = 0; d < list.size(); ++d)
                if (week >= list[d].from && week < list[d].to)
                    now << d;
            if (now.isEmpty())
                continue;
            const qsizetype d = now[random.bounded(int(now.size()))];
            const Drill &drill = list[d];
            const int kind = random.bounded(int(drill.kinds.size()));
            // Skill is counted from the drill's own from week, so at that week it equals start. It
            // is not clamped here; the chance below is.
            const double skill = skills[c][d].start + skills[c][d].drift * (week - drill.from);
            // Machines run from PC-01 to PC-12, zero-padded to two digits.
            const QString machine = u"PC-%1"_s.arg(random.bounded(1, 13), 2, 10, QChar(u'0'));
            // Sets start between 9:00:00 and 14:59:59 Tokyo time.
            QDateTime at(day, QTime(9 + random.bounded(6), random.bounded(60), random.bounded(60)), tokyo);
            const QString setId = id();
            const QString started = kit::records::recordTime(at);
            int firstTryRight = 0, shown = 0;
            constexpr int kCount = 10;
            for (int n = 1; n <= kCount; ++n) {
                const Problem p = drill.make(kind, random);
                bool firstTry = true;
                qint64 onScreen = 0; // since the problem appeared, as the drills record it
                for (int attempt = 0; attempt < 3; ++attempt) {
                    // Each retry adds 0.15. With skill 0.7 and hardness 0.25 the chances are 0.45,
                    // 0.60 and 0.75, always clamped to 0.05–0.99.
                    const double chance = std::clamp(skill - p.hardness + 0.15 * attempt, 0.05, 0.99);
                    const bool right = random.generateDouble() < chance;
                    // Each attempt takes 2 to 14 seconds. at moves forward, so answers are in time
                    // order. onScreen accumulates, so the second attempt's ms includes the first.
                    const int ms = 2000 + random.bounded(12000);
                    at = at.addMSecs(ms);
                    onScreen += ms;
                    // A wrong answer is mostly one off, or a slip of the other sign.
                    const int typed = right ? p.answer : p.answer + (random.bounded(3) == 0 ? -1 : 1 + random.bounded(2));
                    // A wrong typed value is the answer minus 1 one time in three, else plus 1 or
                    // plus 2.
                    AnswerRecord answer{.id = id(),
                                        .setId = setId,
                                        .answeredAt = kit::records::recordTime(at),
                                        .machine = machine,
                                        .program = drill.program,
                                        .className = u"3-1"_s,
                                        .childNumber = children[c].number,
                                        .childName = children[c].name,
                                        .kind = drill.kinds[kind],
                                        .problemNumber = n,
                                        .problem = p.text,
                                        .typed = QString::number(typed),
                                        .judgement = right ? u"right"_s : u"wrong"_s,
                                        .firstTry = firstTry,
                                        .ms = kit::records::clampedInteger(onScreen)};
                    records.append(toJson(answer));
                    ++answers;
                    // Only a right answer on the first attempt counts toward the score.
                    if (right && firstTry)
                        ++firstTryRight;
                    if (right)
                        break;
                    firstTry = false;
                    // After the third miss an extra record 1.5 s later has no typed value and the
                    // judgement "shown".
                    if (attempt == 2) {
                        // Three misses: the child gives up and is shown the answer.
                        at = at.addMSecs(1500);
                        answer.id = id();
                        answer.answeredAt = kit::records::recordTime(at);
                        answer.typed.reset();
                        answer.judgement = u"shown"_s;
                        answer.firstTry = false;
                        answer.ms = kit::records::clampedInteger(onScreen + 1500);
                        records.append(toJson(answer));
                        ++answers;
                        ++shown;
                    }
                }
            }
            // The set is written after its answers. It ends at the last answer's time, and its
            // score is firstTryRight times 10: 7 gives 70.
            records.append(toJson(SetRecord{.id = setId,
                                            .machine = machine,
                                            .program = drill.program,
                                            .className = u"3-1"_s,
                                            .childNumber = children[c].number,
                                            .childName = children[c].name,
                                            .kind = drill.kinds[kind],
                                            .startedAt = started,
                                            .endedAt = kit::records::recordTime(at),
                                            .problemCount = kCount,
                                            .firstTryRight = firstTryRight,
                                            .score = firstTryRight * 100 / kCount,
                                            .answersShown = shown}));
            ++sets;
        }
        // Records are added at most once a day, when more than 2000 have built up, so the list
        // stays bounded and a store error stops the run early.
        if (records.size() > 2000) {
            if (!store.add(records)) {
                err << store.error() << Qt::endl;
                return 1;
            }
            records.clear();
        }
    }
    // Adds whatever is left after the last day.
    if (!store.add(records)) {
        err << store.error() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << u"%1: %2 children, %3 sets, %4 answers"_s.arg(file).arg(children.size()).arg(sets).arg(answers)
                        << Qt::endl;
    return 0;
}
