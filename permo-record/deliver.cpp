/*
 * Moves checked records from an input stream into the store in batches and reports what became of
 * each line. deliver takes lines from LineReader one at a time, checks each, and collects them as
 * Pending entries. Every kBatch entries, and once more at the end, store commits the good ones in
 * one transaction, and then that batch's refusals are printed. When anything was stored or
 * refused, deliveryRow builds the deliveries row from newUuid, utcNow, the host and the real user.
 */
#include "permo-record/deliver.h"

#include "permo-record/json.h"

#include <cerrno>
#include <ctime>

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

namespace permo::record {

// Drops the bytes next has consumed, then reads up to 64 KiB more after what is left. End of file,
// or an error other than EINTR, sets m_eof, and no read is tried after that. Returns true only
// when bytes arrived.
bool LineReader::fill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    const std::size_t had = m_buffer.size();
    m_buffer.resize(had + 65536);
    ssize_t n;
    do
        n = ::read(m_fd, m_buffer.data() + had, 65536);
    while (n < 0 && errno == EINTR);
    m_buffer.resize(had + (n > 0 ? std::size_t(n) : 0));
    if (n <= 0)
        m_eof = true;
    return n > 0;
}

LineReader::Got LineReader::next(std::string &line)
{
    bool tooLong = false;
    for (;;) {
        const std::size_t nl = m_buffer.find('\n', m_pos);
        if (nl != std::string::npos) {
            // A line of exactly kMaxLine bytes is still kept. Once tooLong is set, the text is
            // never assigned, and `line` keeps its earlier content.
            if (!tooLong && nl - m_pos <= kMaxLine)
                line.assign(m_buffer, m_pos, nl - m_pos);
            else
                tooLong = true;
            m_pos = nl + 1;
            return tooLong ? Got::TooLong : Got::Line;
        }
        if (m_buffer.size() - m_pos > kMaxLine) {
            // Too long already: drop what is there and read on to its end.
            tooLong = true;
            m_buffer.clear();
            m_pos = 0;
        }
        if (!fill()) {
            // At end of input, a final line without a newline is returned once; the next call then
            // finds the buffer empty and returns End.
            if (m_pos < m_buffer.size() || tooLong) {
                // A last line without its newline.
                if (!tooLong)
                    line.assign(m_buffer, m_pos, std::string::npos);
                m_buffer.clear();
                m_pos = 0;
                return tooLong ? Got::TooLong : Got::Line;
            }
            return Got::End;
        }
    }
}

namespace {

struct Pending {
    long line;
    std::optional<Record> record;
    std::string code; // why it is refused, when it is
};

bool blank(const std::string &line)
{
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

// The records of one batch into the store: all at once, or, when the store
// refuses one, one at a time with a savepoint each.
Failure store(Sink &sink, std::vector<Pending> &batch, long long &stored)
{
    // Only entries that still hold a record take part, so a batch of checking refusals alone opens
    // no transaction.
    std::vector<Pending *> records;
    for (Pending &p : batch)
        if (p.record)
            records.push_back(&p);
    if (records.empty())
        return {};
    if (Outcome o = sink.begin(); !o.isOk())
        return o.failure;
    bool dataError = false;
    for (Pending *p : records) {
        const Outcome o = sink.insert(*p->record);
        if (o.kind == Outcome::Kind::DataError) {
            dataError = true;
            break;
        }
        // Any failure other than a data error aborts the whole batch, and none of it is counted.
        if (o.kind == Outcome::Kind::Failed) {
            sink.rollback();
            return o.failure;
        }
    }
    // Second pass, in a fresh transaction: each record gets its own savepoint. A record the store
    // rejects is rolled back alone, loses its record, and carries "store:" plus the store's code.
    // Example: in a batch of 500 where record 37 breaks a rule, 499 are committed and 37 is
    // refused.
    if (dataError) {
        sink.rollback();
        if (Outcome o = sink.begin(); !o.isOk())
            return o.failure;
        for (Pending *p : records) {
            Outcome o = sink.savepoint();
            if (o.isOk()) {
                o = sink.insert(*p->record);
                if (o.kind == Outcome::Kind::DataError) {
                    p->code = "store:" + o.code;
                    p->record.reset();
                    o = sink.rollbackToSavepoint();
                }
            }
            if (o.isOk())
                o = sink.releaseSavepoint();
            if (!o.isOk()) {
                sink.rollback();
                return o.failure;
            }
        }
    }
    if (Outcome o = sink.commit(); !o.isOk()) {
        sink.rollback();
        return o.failure;
    }
    // Counted only after the commit, so stored never includes rolled-back rows.
    for (const Pending &p : batch)
        if (p.record)
            ++stored;
    return {};
}

} // namespace

Delivered deliver(LineReader &input, Sink &sink, std::FILE *out)
{
    Delivered d;
    std::vector<Pending> batch;
    batch.reserve(kBatch);
    // On success, prints the batch's refusals in input order, whether they came from checking or
    // from the store. On a store failure, none of them is printed.
    const auto flush = [&]() -> bool {
        d.failure = store(sink, batch, d.stored);
        if (d.failure)
            return false;
        for (const Pending &p : batch) {
            if (!p.code.empty()) {
                std::fprintf(out, "refused %ld %s\n", p.line, p.code.c_str());
                ++d.refused;
            }
        }
        std::fflush(out);
        batch.clear();
        return true;
    };
    std::string line;
    // n counts every line read, blank ones included, so the numbers on "refused" lines are input
    // line numbers.
    for (long n = 1;; ++n) {
        const LineReader::Got got = input.next(line);
        if (got == LineReader::Got::End || got == LineReader::Got::Error)
            break;
        // Reached when line kMaxLines + 1 is read. The pending entries are flushed, then the run
        // ends with a usage failure, with no done line and no deliveries row. If the store fails
        // during that flush, its failure is kept instead.
        if (n > kMaxLines) {
            if (flush())
                d.failure = {kExitUsage, "一度に送れるきろくは " + std::to_string(kMaxLines) +
                                             " 行までです。残りは送られていません。"};
            return d;
        }
        if (got == LineReader::Got::TooLong) {
            // An overlong line is refused as bad JSON without being parsed.
            batch.push_back({n, std::nullopt, "bad-json"});
        } else if (blank(line)) {
            continue; // an empty line holds nothing to keep
        } else {
            Checked c = checkLine(line);
            batch.push_back({n, std::move(c.record), std::move(c.refusal)});
        }
        if (batch.size() >= kBatch && !flush())
            return d;
    }
    if (!flush())
        return d;
    if (d.stored + d.refused > 0) {
        // The records are in: a missing row in deliveries is not worth sending them again.
        if (Outcome o = sink.addDelivery(deliveryRow(d.stored, d.refused)); !o.isOk())
            std::fprintf(stderr, "%s\n", o.failure.message.c_str());
    }
    std::fprintf(out, "done stored=%lld refused=%lld\n", d.stored, d.refused);
    std::fflush(out);
    return d;
}

Failure printClassList(Sink &sink, std::FILE *out)
{
    std::vector<Child> children;
    if (Outcome o = sink.classList(children); !o.isOk())
        return o.failure;
    for (const Child &c : children) {
        std::fprintf(out, "{\"class\":%s,\"number\":%lld,\"name\":%s", quote(c.klass).c_str(), c.number,
                     quote(c.name).c_str());
        if (!c.reading.empty())
            std::fprintf(out, ",\"reading\":%s", quote(c.reading).c_str());
        std::fputs("}\n", out);
    }
    std::fflush(out);
    return {};
}

std::string newUuid()
{
    unsigned char b[16] = {};
    std::size_t got = 0;
    while (got < sizeof b) {
        const ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n > 0)
            got += std::size_t(n);
        else if (errno != EINTR)
            break;
    }
    // Sets the version nibble to 4 and the top two bits of byte 8 to 10, the RFC 4122 variant.
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            s += '-';
        s += hex[b[i] >> 4];
        s += hex[b[i] & 15];
    }
    return s;
}

std::string utcNow()
{
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm {};
    ::gmtime_r(&ts.tv_sec, &tm);
    char text[96];
    // Milliseconds are truncated, not rounded: a tv_nsec of 999999999 gives .999.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ts.tv_nsec / 1000000));
    return text;
}

DeliveryRow deliveryRow(long long stored, long long refused)
{
    DeliveryRow row;
    row.id = newUuid();
    row.deliveredAt = utcNow();
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        row.machine = host;
    const uid_t uid = ::getuid();
    passwd pw {}, *found = nullptr;
    std::vector<char> buffer(16384);
    // Uses the real uid, not the effective one. When no passwd entry is found, the uid itself is
    // written as text, such as "1001".
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        row.account = found->pw_name;
    else
        row.account = std::to_string(uid);
    row.records = stored;
    row.setAside = refused;
    return row;
}

} // namespace permo::record
