#include "permo5/wariai.h"

#include "kit/base/numbers.h"

#include <array>
#include <cstdlib>

namespace permo5 {

namespace {

// The field negated for a draw r (0..11) of the asked-field step, by kind;
// none in the 歩合 kinds, whose asked thing follows from the kind.
int askedColumn(int syurui, qint32 r)
{
    switch (syurui) {
    case 1: return r == 0 ? motowariai : kurabewariai;
    case 2:
    case 5: return r <= 5 ? motoryo : kuraberyo;
    case 3:
        if (r <= 3)
            return motoryo;
        if (r == 4)
            return motowariai;
        return r <= 8 ? kuraberyo : kurabewariai;
    case 4: return r <= 1 ? motohyakubunritu : kurabehyakubunritu;
    case 6:
        if (r <= 2)
            return motoryo;
        if (r <= 5)
            return motohyakubunritu;
        return r <= 8 ? kuraberyo : kurabehyakubunritu;
    case 7:
        if (r <= 2)
            return motoryo;
        if (r == 3)
            return motowariai;
        if (r == 4)
            return motohyakubunritu;
        if (r <= 7)
            return kuraberyo;
        return r <= 9 ? kurabewariai : kurabehyakubunritu;
    case 8:
        if (r <= 1)
            return motowariai;
        if (r <= 3)
            return motohyakubunritu;
        return r <= 7 ? kurabewariai : kurabehyakubunritu;
    default: return -1;
    }
}

} // namespace

MondaiTable sakumon(int syurui, kit::Random &random)
{
    MondaiTable mondai{};
    // The base quantities already in the table, so that a draw is checked at
    // once rather than against every row (the rule draws tens of thousands of
    // times for a table).
    std::array<bool, 101> used{};

    for (int i = 1; i <= kRows; ++i) {
        qint32 a = 0;
        qint32 n = 0;
        for (;;) {
            a = random.R(100) + 1;
            if (used[a])
                continue;
            n = random.R(999) + 1; // the ratio in hundredths
            if (a * n % 100 == 0)  // the compared quantity a x n / 100 is whole
                break;
        }
        used[a] = true;
        Row &row = mondai[i];
        row[motoryo] = a * kMilli;
        row[motowariai] = kMilli;
        row[motohyakubunritu] = 100 * kMilli;
        row[kuraberyo] = a * n / 100 * kMilli;
        row[kurabewariai] = n * (kMilli / 100);
        row[kurabehyakubunritu] = n * kMilli;
    }

    for (int j = 1; j <= kRows; ++j) {
        const qint32 r = random.R(12); // drawn for every kind, so the draws stay in step
        const int c = askedColumn(syurui, r);
        if (c >= 0)
            mondai[j].cells[c] = -mondai[j].cells[c];
    }

    // The 歩合 kinds take a tenth of the compared side, so that the ratio is
    // below 1 and has three digits 割・分・厘. Every such cell is a multiple of
    // ten thousandths, so the division is exact.
    if (syurui == 9 || syurui == 10) {
        for (int j = 1; j <= kRows; ++j)
            for (Column c : {kuraberyo, kurabewariai, kurabehyakubunritu})
                mondai[j][c] /= 10;
    }
    return mondai;
}

QString text(qint32 milli)
{
    const qint64 m = std::llabs(qint64(milli));
    QString t = QString::number(m / kMilli);
    if (const qint64 frac = m % kMilli) {
        QString digits = QStringLiteral("%1").arg(frac, 3, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        t += u'.' + digits;
    }
    return milli < 0 ? u'-' + t : t;
}

double value(qint32 milli) { return kit::yomu(text(milli)); }

RatioDigits ratioDigits(const Row &row)
{
    const qint32 n = std::abs(row[kurabewariai]); // the ratio in thousandths
    return {n / 100, n / 10 % 10, n % 10};
}

bool hantei(QStringView nyuryoku, double seikai) { return kit::yomu(nyuryoku) == seikai; }

bool judgeDigits(QStringView nyuryokuwari, QStringView nyuryokubu, QStringView nyuryokurin,
                 double wari, double bu, double rin)
{
    return kit::yomu(nyuryokuwari) * 100 + kit::yomu(nyuryokubu) * 10 + kit::yomu(nyuryokurin)
           == wari * 100 + bu * 10 + rin;
}

} // namespace permo5
