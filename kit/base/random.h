#pragma once
// The drills' random source: R(n) draws a uniform whole number 0..n-1. Drills
// reseed it from the clock where they start a set; tests seed it to replay.
#include <QtGlobal>
#include <random>

namespace kit {

class Random {
public:
    Random();
    explicit Random(quint64 seed) { this->seed(seed); }

    void seed(quint64 s) { m_engine.seed(s); }
    void reseedFromClock();

    // Uniform in 0..n-1; n must be at least 1.
    qint32 R(qint32 n);

private:
    std::mt19937_64 m_engine;
};

} // namespace kit
