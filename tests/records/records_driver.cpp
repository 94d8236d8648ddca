// One machine of a class, for the load and fault tests: adds answer and set
// records, as a drill session makes them, through a real Recorder, timing
// every add(), and waits for them to be delivered.
//
//   records_driver --store URL --spool DIR --machine NAME
//                  [--answers N | --until FILE] [--per-set N] [--interval-ms N]
//                  [--go FILE] [--ids FILE] [--wait-ms N] [--retry FIRST,MAX]
//                  [--print-added] [--file-limit BYTES] [--writer PATH]
//
// --answers N      that many answers (default 200), a set record after every
//                  --per-set answers (default 40)
// --until FILE     instead: answers until FILE exists
// --interval-ms N  the pace: one answer every N ms (default 0, as fast as it can)
// --go FILE        after printing "ready", wait for FILE before the first answer
// --ids FILE       the ids of every record made, one a line, written when the
//                  last one is added
// --wait-ms N      how long to wait for delivery at the end (default 60000)
// --retry F,M      the Recorder's back-off after a failed delivery, in ms
// --print-added    after each add(): "added <id> <ms>", ms on the monotonic
//                  clock (CLOCK_MONOTONIC), flushed at once, so that a test that
//                  kills the driver knows what it had added and when
// --file-limit B   the largest file this process may write (RLIMIT_FSIZE)
// --writer PATH    the record writer (default: the one built with the tests)
//
// It prints "ready", then "status <state> <error>" whenever the store's state
// changes, and at the end
//   done added=N slowest-add-us=U delivered=D waiting=W set-aside=S
//        spooled=C spool-median-us=M spool-max-us=X
// (the last three: how long from add() until the record was on disk), and
// after the Recorder is gone "closed in <ms> ms".
// Exit code 0 when everything was delivered, 3 when not within --wait-ms,
// 2 for bad arguments.
#include "kit/records/record.h"
#include "kit/records/recorder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <sys/resource.h>
#include <time.h>

using namespace Qt::StringLiterals;
using kit::records::AnswerRecord;
using kit::records::Recorder;
using kit::records::SetRecord;
using kit::records::Store;

namespace {

const char *stateName(Store::Status s)
{
    switch (s) {
    case Store::Status::Open: return "open";
    case Store::Status::Unreachable: return "unreachable";
    case Store::Status::Refused: return "refused";
    case Store::Status::Closed: return "closed";
    }
    return "?";
}

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

qint64 monotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption store(u"store"_s, {}, u"url"_s), spool(u"spool"_s, {}, u"dir"_s),
        machine(u"machine"_s, {}, u"name"_s), answers(u"answers"_s, {}, u"n"_s, u"200"_s),
        until(u"until"_s, {}, u"file"_s), perSet(u"per-set"_s, {}, u"n"_s, u"40"_s),
        interval(u"interval-ms"_s, {}, u"ms"_s, u"0"_s), go(u"go"_s, {}, u"file"_s),
        idsFile(u"ids"_s, {}, u"file"_s), waitMs(u"wait-ms"_s, {}, u"ms"_s, u"60000"_s),
        retry(u"retry"_s, {}, u"first,max"_s), printAdded(u"print-added"_s),
        fileLimit(u"file-limit"_s, {}, u"bytes"_s), writer(u"writer"_s, {}, u"path"_s, QStringLiteral(RECORDS_WRITER));
    parser.addOptions({store, spool, machine, answers, until, perSet, interval, go, idsFile, waitMs, retry,
                       printAdded, fileLimit, writer});
    parser.process(app);
    if (!parser.isSet(store) || !parser.isSet(spool) || !parser.isSet(machine)) {
        std::fprintf(stderr, "records_driver: --store, --spool and --machine are needed\n");
        return 2;
    }
    const int answerCount = parser.value(answers).toInt();
    const int setSize = qMax(1, parser.value(perSet).toInt());
    const auto pace = std::chrono::milliseconds(parser.value(interval).toInt());

    if (parser.isSet(fileLimit)) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = parser.value(fileLimit).toULongLong();
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::perror("records_driver: setrlimit");
            return 2;
        }
    }
    const bool tellAdded = parser.isSet(printAdded);
    auto owned = std::make_unique<Recorder>(parser.value(store), parser.value(spool), parser.value(writer));
    Recorder &recorder = *owned;
    if (parser.isSet(retry)) {
        const QStringList limits = parser.value(retry).split(u',');
        recorder.setRetryLimits(limits.value(0).toInt(), limits.value(1).toInt());
    }
    QObject::connect(&recorder, &Recorder::statusChanged, &recorder,
                     [](Store::Status s, const QString &error) {
                         std::printf("status %s %s\n", stateName(s), qPrintable(QString(error).replace(u'\n', u' ')));
                         std::fflush(stdout);
                     },
                     Qt::DirectConnection);
    std::printf("ready\n");
    std::fflush(stdout);
    if (parser.isSet(go))
        while (!QFile::exists(parser.value(go)))
            QThread::msleep(2);

    const QString name = parser.value(machine);
    QStringList ids;
    qint64 slowestNs = 0;
    const auto add = [&](const auto &record) {
        const QJsonObject line = toJson(record);
        QElapsedTimer t;
        t.start();
        recorder.add(line);
        slowestNs = qMax(slowestNs, t.nsecsElapsed());
        ids << record.id;
        if (tellAdded) {
            std::printf("added %s %lld\n", qPrintable(ids.last()), qlonglong(monotonicMs()));
            std::fflush(stdout);
        }
    };

    // Answers as a session makes them: a set of setSize problems, one answer
    // each, then the set's record.
    QString setId = newId();
    QString setStarted = now();
    int inSet = 0;
    int right = 0;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; parser.isSet(until) ? !QFile::exists(parser.value(until)) : i < answerCount; ++i) {
        const bool ok = i % 4 != 3;
        right += ok;
        add(AnswerRecord{.id = newId(),
                         .setId = setId,
                         .answeredAt = now(),
                         .machine = name,
                         .program = u"permo7"_s,
                         .className = u"3-1"_s,
                         .childNumber = 7,
                         .childName = u"なかの　さき"_s,
                         .kind = u"たしざん"_s,
                         .problemNumber = inSet + 1,
                         .problem = u"3＋4＋5＝"_s,
                         .typed = ok ? u"12"_s : u"11"_s,
                         .judgement = ok ? u"right"_s : u"wrong"_s,
                         .firstTry = true,
                         .ms = 1500 + i});
        if (++inSet == setSize) {
            add(SetRecord{.id = setId,
                          .machine = name,
                          .program = u"permo7"_s,
                          .className = u"3-1"_s,
                          .childNumber = 7,
                          .childName = u"なかの　さき"_s,
                          .kind = u"たしざん"_s,
                          .startedAt = setStarted,
                          .endedAt = now(),
                          .problemCount = setSize,
                          .firstTryRight = right,
                          .score = 100 * right / setSize,
                          .answersShown = 0});
            setId = newId();
            setStarted = now();
            inSet = 0;
            right = 0;
        }
        if (pace.count() > 0) {
            next += pace;
            std::this_thread::sleep_until(next);
        }
    }
    if (parser.isSet(idsFile)) {
        QFile f(parser.value(idsFile));
        if (!f.open(QIODevice::WriteOnly) || f.write((ids.join(u'\n') + u'\n').toUtf8()) < 0) {
            std::fprintf(stderr, "records_driver: cannot write %s\n", qPrintable(f.fileName()));
            return 2;
        }
    }
    const bool delivered = recorder.waitDelivered(parser.value(waitMs).toInt());
    const Recorder::SpoolTimes spooled = recorder.spoolTimes();
    std::printf("done added=%lld slowest-add-us=%lld delivered=%lld waiting=%lld set-aside=%lld spooled=%lld "
                "spool-median-us=%lld spool-max-us=%lld\n",
                qlonglong(ids.size()), qlonglong(slowestNs / 1000), qlonglong(recorder.delivered()),
                qlonglong(recorder.waiting()), qlonglong(recorder.setAside()), qlonglong(spooled.count),
                qlonglong(spooled.medianUs), qlonglong(spooled.maxUs));
    std::fflush(stdout);
    QElapsedTimer closing;
    closing.start();
    owned.reset();
    std::printf("closed in %lld ms\n", qlonglong(closing.elapsed()));
    std::fflush(stdout);
    return delivered ? 0 : 3;
}
