#include "permo3/bunsu.h"

namespace permo3 {

namespace {

// The range value of a kind and level: denominators, numerators and the
// like are drawn from it.
qint32 rangeValue(qint32 syurui, qint32 nanido)
{
    const bool hard = nanido != 0;
    switch (syurui) {
    case DobunboTasu:
    case DobunboHiku: return hard ? 98 : 8;
    case Kakeru: return hard ? 18 : 8;
    case Waru: return hard ? 19 : 8;
    default: return 8;
    }
}

// The draws of one problem, in the order the kinds make them.
class Draws {
public:
    Draws(kit::Random &random, qint32 R) : m_random(random), m_R(R) {}

    qint32 rnd(qint32 n) { return m_random.R(n); }

    // A numerator 1..R+1 that is not a multiple of the denominator d.
    qint32 bunsiFor(qint32 d) { return bunsiFor(d, m_R + 1); }
    // A numerator 1..top that is not a multiple of the denominator d.
    qint32 bunsiFor(qint32 d, qint32 top)
    {
        qint32 n = 0;
        do {
            n = rnd(top) + 1;
        } while (n % d == 0);
        return n;
    }

    // The whole parts, first then second, when the fractions have them.
    void wholeParts(Mondai &m, qint32 taibunsu)
    {
        if (taibunsu != 0) {
            m.seisu1 = rnd(10);
            m.seisu2 = rnd(10);
        } else {
            m.seisu1 = 0;
            m.seisu2 = 0;
        }
    }

private:
    kit::Random &m_random;
    qint32 m_R;
};

} // namespace

qint64 saidaikoyakusu(qint64 a, qint64 b)
{
    qint64 p = a <= b ? b : a;
    qint64 q = a <= b ? a : b;
    qint64 r = 0;
    do {
        r = p % q;
        p = q;
        q = r;
    } while (r != 0);
    return p;
}

YakusuBaisu yakusubaisu(qint64 a, qint64 b)
{
    YakusuBaisu y;
    y.saidaikoyakusu = saidaikoyakusu(a, b);
    const qint64 P = a <= b ? b : a;
    const qint64 Q = a <= b ? a : b;
    qint64 k = 1;
    while ((P * k) % Q != 0)
        ++k;
    y.saisyokobaisu = P * k;
    return y;
}

Answer acceptedForm(qint64 W, qint64 N, qint64 D)
{
    Answer a;
    if (D == 0 || N == 0) {
        a.whole = qint32(W);
        return a;
    }
    a.whole = qint32(W + N / D);
    const qint64 r = N % D;
    if (r != 0) {
        const qint64 g = saidaikoyakusu(D, r);
        a.denominator = qint32(D / g);
        a.numerator = qint32(r / g);
    }
    return a;
}

QString kigo(qint32 syurui)
{
    switch (syurui) {
    case DobunboTasu:
    case IbunboTasu: return QStringLiteral("＋");
    case DobunboHiku:
    case IbunboHiku: return QStringLiteral("－");
    case Kakeru: return QStringLiteral("×");
    case Waru: return QStringLiteral("÷");
    default: return QString();
    }
}

Mondai sakumon(qint32 syurui, qint32 taibunsu, qint32 nanido, kit::Random &random)
{
    Mondai m;
    qint64 W = 0, N = 0, D = 0; // the raw answer W + N/D
    m.kigo = kigo(syurui);
    const qint32 R = rangeValue(syurui, nanido);
    Draws h(random, R);

    switch (syurui) {
    case DobunboTasu:
    case DobunboHiku: {
        qint64 t = 0;
        do {
            const qint32 d = h.rnd(R) + 2;
            m.bunbo1 = m.bunbo2 = d;
            m.bunsi1 = h.bunsiFor(d);
            m.bunsi2 = h.bunsiFor(d);
            h.wholeParts(m, taibunsu);
            t = (qint64(m.seisu1) * d + m.bunsi1) - (qint64(m.seisu2) * d + m.bunsi2);
        } while (syurui == DobunboHiku && t < 0); // a difference below 0: all again
        if (syurui == DobunboTasu) {
            W = m.seisu1 + m.seisu2;
            N = m.bunsi1 + m.bunsi2;
        } else {
            N = t;
        }
        D = m.bunbo1;
        break;
    }
    case IbunboTasu: {
        m.bunbo1 = h.rnd(8) + 2;
        m.bunsi1 = h.bunsiFor(m.bunbo1, 9);
        do {
            m.bunbo2 = h.rnd(9) + 2;
        } while (m.bunbo2 == m.bunsi1);
        m.bunsi2 = h.bunsiFor(m.bunbo2, 8);
        h.wholeParts(m, taibunsu);
        const qint64 L = yakusubaisu(m.bunbo1, m.bunbo2).saisyokobaisu;
        W = m.seisu1 + m.seisu2;
        N = (m.bunsi1 * L) / m.bunbo1 + (m.bunsi2 * L) / m.bunbo2;
        D = L;
        break;
    }
    case IbunboHiku: {
        qint64 t = 0, L = 0;
        do {
            m.bunbo1 = h.rnd(8) + 2;
            m.bunsi1 = h.bunsiFor(m.bunbo1, 9);
            do {
                m.bunbo2 = h.rnd(8) + 2;
            } while (m.bunbo2 == m.bunsi1);
            m.bunsi2 = h.bunsiFor(m.bunbo2, 9);
            h.wholeParts(m, taibunsu);
            L = yakusubaisu(m.bunbo1, m.bunbo2).saisyokobaisu;
            t = m.seisu1 * L + m.bunsi1 * (L / m.bunbo1) - m.seisu2 * L - m.bunsi2 * (L / m.bunbo2);
        } while (t < 0);
        N = t;
        D = L;
        break;
    }
    case Kakeru:
        m.bunbo1 = h.rnd(R) + 2;
        m.bunbo2 = h.rnd(R) + 2;
        m.bunsi1 = h.bunsiFor(m.bunbo1, R);
        m.bunsi2 = h.bunsiFor(m.bunbo2, R);
        if (taibunsu != 0) {
            // Mixed numbers are drawn afresh, with numerators one wider.
            m.seisu1 = h.rnd(10);
            m.seisu2 = h.rnd(10);
            m.bunbo1 = h.rnd(R) + 2;
            m.bunsi1 = h.bunsiFor(m.bunbo1);
            m.bunbo2 = h.rnd(R) + 2;
            m.bunsi2 = h.bunsiFor(m.bunbo2);
        }
        N = (qint64(m.seisu1) * m.bunbo1 + m.bunsi1) * (qint64(m.seisu2) * m.bunbo2 + m.bunsi2);
        D = qint64(m.bunbo1) * m.bunbo2;
        break;
    case Waru: {
        auto bunsu = [&] {
            m.bunbo1 = h.rnd(R) + 2;
            m.bunbo2 = h.rnd(R) + 2;
            m.bunsi1 = h.bunsiFor(m.bunbo1);
            m.bunsi2 = h.bunsiFor(m.bunbo2);
        };
        bunsu();
        if (taibunsu != 0) {
            m.seisu1 = h.rnd(10);
            m.seisu2 = h.rnd(10);
            bunsu();
        }
        // The first divided by the second: times the second turned over.
        N = (qint64(m.seisu1) * m.bunbo1 + m.bunsi1) * m.bunbo2;
        D = (qint64(m.seisu2) * m.bunbo2 + m.bunsi2) * m.bunbo1;
        break;
    }
    case Yakubun: {
        // Two multiples of one k, so that there is something to reduce.
        const qint32 k = h.rnd(9) + 1;
        m.bunbo1 = (h.rnd(9) + 1) * k;
        m.bunsi1 = (h.rnd(9) + 1) * k;
        while (nanido == 0 && m.bunsi1 > m.bunbo1) {
            m.bunbo1 = (h.rnd(9) + 1) * k;
            m.bunsi1 = (h.rnd(9) + 1) * k;
        }
        if (taibunsu != 0)
            m.seisu1 = h.rnd(10);
        N = qint64(m.seisu1) * m.bunbo1 + m.bunsi1;
        D = m.bunbo1;
        break;
    }
    default: break;
    }

    const Answer a = acceptedForm(W, N, D);
    m.kotaeseisu = a.whole;
    m.kotaebunbo = a.denominator;
    m.kotaebunsi = a.numerator;
    return m;
}

Hantei hantei(const Mondai &mondai, qint32 w, qint32 d, qint32 n)
{
    if (w == mondai.kotaeseisu && d == mondai.kotaebunbo && n == mondai.kotaebunsi)
        return Hantei::Right;

    // Bring the entry into the accepted form and see whether its value is
    // right. A child may type any 32-bit numbers, so the working is done in
    // 64 bits: adding the whole part taken out, or -2147483648 divided by -1,
    // must not overflow.
    qint64 W = w, D = d, N = n;
    if (D != 0) {
        W += N / D;
        N %= D;
    }
    if (mondai.kotaebunsi == 0) {
        if (W == mondai.kotaeseisu && N == 0)
            return Hantei::Simpler;
    } else {
        if (D != 0 && N != 0) {
            const qint64 g = saidaikoyakusu(D, N);
            D /= g;
            N /= g;
        }
        if (W == mondai.kotaeseisu && D == mondai.kotaebunbo && N == mondai.kotaebunsi)
            return Hantei::Simpler;
    }
    return Hantei::Wrong;
}

} // namespace permo3
