#include "permo7/siki.h"

#include "kit/base/numbers.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace permo7 {

namespace {

// Operator codes.
constexpr qint32 kTasu = 1;
constexpr qint32 kHiku = 2;
constexpr qint32 kKakeru = 3;
constexpr qint32 kWaru = 4;

constexpr qint32 kMark = -1; // a bracket mark that is set

// Candidate rows. Each returns std::nullopt where the kind's rule says to draw
// again. Every attempt starts from an all-zero row, so nothing of a rejected
// candidate (in kind 8, its bracket pair) carries over into the next one.

std::optional<Row> tasizan(kit::Random &random)
{
    Row r;
    r.kou1 = random.R(10);
    r.kou2 = random.R(10);
    r.kou3 = random.R(10);
    r.enzan1 = kTasu;
    r.enzan2 = kTasu;
    r.kotae = r.kou1 + r.kou2 + r.kou3;
    return r;
}

// Kinds 2 and 3: a in 0..upTo, b and c one below that range.
std::optional<Row> hikizan(qint32 upTo, kit::Random &random)
{
    Row r;
    r.kou1 = random.R(upTo + 1);
    r.kou2 = random.R(upTo);
    r.kou3 = random.R(upTo);
    if (r.kou1 - r.kou2 - r.kou3 < 0)
        return std::nullopt;
    r.enzan1 = kHiku;
    r.enzan2 = kHiku;
    r.kotae = r.kou1 - r.kou2 - r.kou3;
    return r;
}

qint32 tasuKaHiku(qint32 x, qint32 enzan, qint32 y)
{
    return enzan == kTasu ? x + y : x - y;
}

std::optional<Row> tasizanHikizan(kit::Random &random)
{
    Row r;
    r.kou1 = random.R(11);
    r.kou2 = random.R(11);
    r.kou3 = random.R(11);
    r.enzan1 = random.R(2) + 1;
    r.enzan2 = random.R(2) + 1;
    // Both steps are checked: 3－5＋9 would end at 7 but passes through -2.
    qint32 t = tasuKaHiku(r.kou1, r.enzan1, r.kou2);
    if (t < 0)
        return std::nullopt;
    t = tasuKaHiku(t, r.enzan2, r.kou3);
    if (t < 0)
        return std::nullopt;
    r.kotae = t;
    return r;
}

std::optional<Row> kakezanIri(kit::Random &random)
{
    Row r;
    const qint32 a = r.kou1 = random.R(11);
    const qint32 b = r.kou2 = random.R(11);
    const qint32 c = r.kou3 = random.R(11);
    switch (random.R(4) + 1) {
    case 1: // a×b＋c
        r.enzan1 = kKakeru;
        r.enzan2 = kTasu;
        r.kotae = a * b + c;
        break;
    case 2: // a×b－c
        if (a * b - c < 0)
            return std::nullopt;
        r.enzan1 = kKakeru;
        r.enzan2 = kHiku;
        r.kotae = a * b - c;
        break;
    case 3: // a＋b×c
        r.enzan1 = kTasu;
        r.enzan2 = kKakeru;
        r.kotae = a + b * c;
        break;
    default: // a－b×c
        if (a - b * c < 0)
            return std::nullopt;
        r.enzan1 = kHiku;
        r.enzan2 = kKakeru;
        r.kotae = a - b * c;
        break;
    }
    return r;
}

std::optional<Row> warizanIri(kit::Random &random)
{
    Row r;
    // All three are drawn before the form; the form then draws the dividend
    // and divisor again so that the division is exact, and keeps the number
    // outside the division as drawn here.
    r.kou1 = random.R(11);
    r.kou2 = random.R(11);
    r.kou3 = random.R(11);
    const qint32 f = random.R(4) + 1;
    if (f <= 2) { // a÷b＋c, a÷b－c
        r.kou2 = random.R(9) + 1;
        const qint32 q = random.R(9) + 1;
        r.kou1 = r.kou2 * q;
        r.enzan1 = kWaru;
        if (f == 1) {
            r.enzan2 = kTasu;
            r.kotae = q + r.kou3;
        } else {
            if (q - r.kou3 < 0)
                return std::nullopt;
            r.enzan2 = kHiku;
            r.kotae = q - r.kou3;
        }
    } else { // a＋b÷c, a－b÷c
        r.kou3 = random.R(9) + 1;
        const qint32 q = random.R(9) + 1;
        r.kou2 = r.kou3 * q;
        r.enzan2 = kWaru;
        if (f == 3) {
            r.enzan1 = kTasu;
            r.kotae = r.kou1 + q;
        } else {
            if (r.kou1 - q < 0)
                return std::nullopt;
            r.enzan1 = kHiku;
            r.kotae = r.kou1 - q;
        }
    }
    return r;
}

std::optional<Row> kakezanWarizan(kit::Random &random)
{
    Row r;
    // The form comes first here: each form draws its own numbers.
    switch (random.R(4) + 1) {
    case 1: // a×b×c
        r.kou1 = random.R(10);
        r.kou2 = random.R(10);
        r.kou3 = random.R(10);
        r.enzan1 = kKakeru;
        r.enzan2 = kKakeru;
        r.kotae = r.kou1 * r.kou2 * r.kou3;
        break;
    case 2: // a×b÷c: b is a multiple of c, so a·b is too
        r.kou3 = random.R(9) + 1;
        r.kou2 = random.R(5) * r.kou3;
        r.kou1 = random.R(10);
        r.enzan1 = kKakeru;
        r.enzan2 = kWaru;
        r.kotae = r.kou1 * r.kou2 / r.kou3;
        break;
    case 3: { // a÷b÷c: a = k·c·m, so a÷b = c·m and that ÷c = m
        r.kou3 = random.R(9) + 1;
        const qint32 m = random.R(5) + 1;
        const qint32 k = random.R(5) + 1;
        r.kou1 = k * r.kou3 * m;
        r.kou2 = k;
        r.enzan1 = kWaru;
        r.enzan2 = kWaru;
        r.kotae = r.kou1 / r.kou2 / r.kou3;
        break;
    }
    default: // a÷b×c
        r.kou2 = random.R(9) + 1;
        r.kou1 = random.R(10) * r.kou2;
        r.kou3 = random.R(10);
        r.enzan1 = kWaru;
        r.enzan2 = kKakeru;
        r.kotae = r.kou1 / r.kou2 * r.kou3;
        break;
    }
    return r;
}

std::optional<Row> kakkotuki(kit::Random &random)
{
    Row r;
    const qint32 f = random.R(8) + 1;
    if (f <= 4) { // (a op b) op c
        r.hiraki1 = kMark;
        r.toji1 = kMark;
    } else { // a op (b op c)
        r.hiraki2 = kMark;
        r.toji2 = kMark;
    }
    switch (f) {
    case 1: // (a＋b)×c
        r.kou1 = random.R(10);
        r.kou2 = random.R(10);
        r.kou3 = random.R(10);
        r.enzan1 = kTasu;
        r.enzan2 = kKakeru;
        r.kotae = (r.kou1 + r.kou2) * r.kou3;
        break;
    case 2: { // (a＋b)÷c: the sum is drawn as a multiple of c, then split
        r.kou3 = random.R(9) + 1;
        const qint32 m = random.R(10);
        const qint32 t = r.kou3 * m;
        r.kou1 = random.R(t + 1);
        r.kou2 = t - r.kou1;
        r.enzan1 = kTasu;
        r.enzan2 = kWaru;
        r.kotae = m;
        break;
    }
    case 3: // (a－b)×c
        do {
            r.kou1 = random.R(10);
            r.kou2 = random.R(10);
        } while (r.kou2 > r.kou1);
        r.kou3 = random.R(10);
        r.enzan1 = kHiku;
        r.enzan2 = kKakeru;
        r.kotae = (r.kou1 - r.kou2) * r.kou3;
        break;
    case 4: { // (a－b)÷c: a is c·m raised by what b takes away again
        r.kou3 = random.R(9) + 1;
        const qint32 m = random.R(10);
        const qint32 rest = random.R(10);
        r.kou1 = r.kou3 * m + rest;
        r.kou2 = rest;
        r.enzan1 = kHiku;
        r.enzan2 = kWaru;
        r.kotae = m;
        break;
    }
    case 5: // a×(b＋c)
        r.kou1 = random.R(10);
        r.kou2 = random.R(10);
        r.kou3 = random.R(10);
        r.enzan1 = kKakeru;
        r.enzan2 = kTasu;
        r.kotae = r.kou1 * (r.kou2 + r.kou3);
        break;
    case 6: // a×(b－c)
        r.kou1 = random.R(10);
        do {
            r.kou2 = random.R(10);
            r.kou3 = random.R(10);
        } while (r.kou3 > r.kou2);
        r.enzan1 = kKakeru;
        r.enzan2 = kHiku;
        r.kotae = r.kou1 * (r.kou2 - r.kou3);
        break;
    case 7: { // a÷(b＋c): the divisor must not be 0
        do {
            r.kou2 = random.R(10);
            r.kou3 = random.R(10);
        } while (r.kou2 == 0 && r.kou3 == 0);
        const qint32 m = random.R(5);
        r.kou1 = (r.kou2 + r.kou3) * m;
        r.enzan1 = kWaru;
        r.enzan2 = kTasu;
        r.kotae = m;
        break;
    }
    default: { // a÷(b－c): the divisor must be at least 1
        do {
            r.kou2 = random.R(10);
            r.kou3 = random.R(10);
        } while (r.kou2 <= r.kou3);
        const qint32 m = random.R(5);
        r.kou1 = (r.kou2 - r.kou3) * m;
        r.enzan1 = kWaru;
        r.enzan2 = kHiku;
        r.kotae = m;
        break;
    }
    }
    return r;
}

std::optional<Row> candidate(int syurui, kit::Random &random)
{
    switch (syurui) {
    case 1: return tasizan(random);
    case 2: return hikizan(10, random);
    case 3: return hikizan(20, random);
    case 4: return tasizanHikizan(random);
    case 5: return kakezanIri(random);
    case 6: return warizanIri(random);
    case 7: return kakezanWarizan(random);
    default: return kakkotuki(random);
    }
}

// Whether two rows count as the same problem. Kinds 1 to 4 compare the numbers
// only: in kind 4 that keeps 5－3＋2 out of a set that has 5＋3－2. Kind 8 also
// compares the bracket place.
bool sameProblem(int syurui, const Row &x, const Row &y)
{
    if (x.kou1 != y.kou1 || x.kou2 != y.kou2 || x.kou3 != y.kou3)
        return false;
    if (syurui <= 4)
        return true;
    if (x.enzan1 != y.enzan1 || x.enzan2 != y.enzan2)
        return false;
    return syurui != 8 || x.hiraki1 == y.hiraki1;
}

} // namespace

MondaiTable sakumon(int syurui, kit::Random &random)
{
    MondaiTable mondai{};
    if (syurui < 1 || syurui > 8)
        return mondai;
    // Every kind has well over 100 distinct problems (kind 2, the fewest, has
    // 284), so the redrawing always ends.
    for (int n = 1; n <= kRows; ++n) {
        for (;;) {
            const std::optional<Row> r = candidate(syurui, random);
            if (!r)
                continue;
            bool mae = false; // already in rows 1..n-1
            for (int i = 1; i < n && !mae; ++i)
                mae = sameProblem(syurui, *r, mondai[i]);
            if (mae)
                continue;
            mondai[n] = *r;
            break;
        }
    }
    return mondai;
}

QString enzansi(const MondaiTable &mondai, int n, int k)
{
    Q_ASSERT(n >= 0 && n <= kRows);
    const Row &r = mondai[n];
    switch (k == 1 ? r.enzan1 : k == 2 ? r.enzan2 : 0) {
    case kTasu: return u"＋"_s;
    case kHiku: return u"－"_s;
    case kKakeru: return u"×"_s;
    case kWaru: return u"÷"_s;
    default: return QString();
    }
}

QString siki(const MondaiTable &mondai, int n)
{
    Q_ASSERT(n >= 0 && n <= kRows);
    const Row &r = mondai[n];
    QString s;
    if (r.hiraki1 == kMark)
        s += u'(';
    s += QString::number(r.kou1);
    s += enzansi(mondai, n, 1);
    if (r.hiraki2 == kMark)
        s += u'(';
    s += QString::number(r.kou2);
    if (r.toji1 == kMark)
        s += u')';
    s += enzansi(mondai, n, 2);
    s += QString::number(r.kou3);
    if (r.toji2 == kMark)
        s += u')';
    return s;
}

bool hantei(QStringView nyuryoku, qint32 kotae)
{
    int errpos = 0;
    return kit::seisuyomu(nyuryoku, errpos) == kotae;
}

} // namespace permo7
