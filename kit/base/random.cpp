#include "kit/base/random.h"

#include <chrono>

namespace kit {

Random::Random() { reseedFromClock(); }

void Random::reseedFromClock()
{
    // Two sets made within the same clock tick must still differ, so the tick
    // count is mixed with a per-process counter.
    static quint64 counter = 0;
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq seq{quint32(now), quint32(quint64(now) >> 32), quint32(++counter)};
    m_engine.seed(seq);
}

qint32 Random::R(qint32 n)
{
    Q_ASSERT(n >= 1);
    std::uniform_int_distribution<qint32> dist(0, n - 1);
    return dist(m_engine);
}

} // namespace kit
