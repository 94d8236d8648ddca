#pragma once
// What permo-record does: deliver records from a stream to a store, and print
// the class list.
#include "permo-record/sink.h"

#include <cstdio>
#include <string>

namespace permo::record {

// The most lines read in one run; the caller feeds longer spools in parts.
inline constexpr long kMaxLines = 100000;
// The records that go in one transaction.
inline constexpr std::size_t kBatch = 500;

// Reads lines from a file descriptor, at most kMaxLine bytes kept of each; the
// rest of a longer line is read and dropped.
class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd) {}
    enum class Got { Line, TooLong, End, Error };
    Got next(std::string &line);

private:
    int m_fd;
    std::string m_buffer;
    std::size_t m_pos = 0;
    bool m_eof = false;
    bool fill();
};

struct Delivered {
    long long stored = 0, refused = 0;
    Failure failure;
};

// Each line read from `input` is checked and either stored (or found there),
// or named on `out` as "refused <n> <code>"; then "done stored=<k>
// refused=<r>". Records go in transactions of kBatch; a data error from the
// store has the batch redone one record at a time, so that only the bad ones
// are refused. A failing store stops at once (what was committed stays). A
// run that stored or refused records leaves one row in deliveries.
Delivered deliver(LineReader &input, Sink &sink, std::FILE *out);

// The class list, one JSON object a line: {"class":..,"number":..,"name":..}.
Failure printClassList(Sink &sink, std::FILE *out);

// A new random (version 4) UUID, and the time now as 2026-12-13T10:00:00.000Z.
std::string newUuid();
std::string utcNow();
// The deliveries row of this machine and account (the real user).
DeliveryRow deliveryRow(long long stored, long long refused);

} // namespace permo::record
