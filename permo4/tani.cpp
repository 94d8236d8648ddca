#include "permo4/tani.h"

#include "kit/base/numbers.h"

using namespace Qt::StringLiterals;

namespace permo4 {

const std::array<Syurui, kSyuruiSu> &syuruiHyo()
{
    static const std::array<Syurui, kSyuruiSu> hyo{{
        {u"ｍｍ←→ｃｍ"_s, 10, 6, 1, u"mm"_s, u"cm"_s, 3200, 1, 10},
        {u"ｃｍ←→ｍ"_s, 100, 6, 2, u"cm"_s, u"m"_s, 3200, 1, 10},
        {u"ｍｍ←→ｍ"_s, 1000, 6, 3, u"mm"_s, u"m"_s, 22000, 1, 10},
        {u"ｍ←→ｋｍ"_s, 1000, 6, 3, u"m"_s, u"km"_s, 22000, 1, 10},
        {u"ｇ←→ｋｇ"_s, 1000, 6, 3, u"g"_s, u"kg"_s, 22000, 1, 10},
        {u"平方ｃｍ←→平方ｍ"_s, 10000, 7, 4, u"平方cm"_s, u"平方m"_s, 320000, 1, 10},
        {u"平方ｍ←→平方ｋｍ"_s, 1000000, 9, 6, u"平方m"_s, u"平方km"_s, 3200000, 0, 19},
        {u"平方ｍ←→ha"_s, 10000, 7, 4, u"平方m"_s, u"ha"_s, 320000, 1, 10},
        {u"立方ｃｍ←→立方ｍ"_s, 1000000, 9, 6, u"立方cm"_s, u"立方m"_s, 3200000, 0, 19},
        {u"立方ｃｍ←→L"_s, 1000, 6, 3, u"立方cm"_s, u"L"_s, 22000, 1, 10},
        {u"割合←→％"_s, 100, 6, 2, u"％"_s, u"小数"_s, 1000, 0, 10},
    }};
    return hyo;
}

QStringList itemTexts()
{
    QStringList list;
    for (const Syurui &s : syuruiHyo())
        list.append(s.itemText);
    return list;
}

Mondai tukuru(int syurui, bool seisudake, qint32 quantity, int muki)
{
    const Syurui &s = syuruiHyo().at(syurui);

    // S, the smaller-unit number, is always whole and exact (at most
    // 19 x 1 000 000). L = n / F divides two exactly held whole numbers, so IEEE
    // division gives the double nearest to the exact decimal n / F. kit::yomu
    // reads a typed decimal to the nearest double too, so "12.3", "12.30" and
    // "012.3" all read as the very double held here, and the exact comparison
    // in seikai() never turns a right answer wrong. The same closeness lets
    // mojika write L's exact digits: the double is off by far less than half a
    // unit of the k-th decimal.
    double S = 0.0;
    double L = 0.0;
    if (seisudake) {
        L = double(quantity);
        S = double(quantity) * double(s.F);
    } else {
        S = double(quantity);
        L = double(quantity) / double(s.F);
    }

    Mondai m;
    if (muki == 0) {
        m.mondaimoji = kit::mojika(S, s.w, 0) + s.smallerUnit;
        m.kotaetani = s.largerUnit;
        m.kotaeatai = L;
        m.kotaemoji = kit::mojika(L, s.w, s.k);
    } else {
        m.mondaimoji = kit::mojika(L, s.w, s.k);
        // The decimal ratio is shown bare, with no unit after it.
        if (syurui != kWariai)
            m.mondaimoji += s.largerUnit;
        m.kotaetani = s.smallerUnit;
        m.kotaeatai = S;
        m.kotaemoji = kit::mojika(S, s.w, 0);
    }
    return m;
}

Mondai sakumon(int syurui, bool seisudake, kit::Random &random)
{
    const Syurui &s = syuruiHyo().at(syurui);
    const qint32 quantity = seisudake ? random.R(s.integerSpread) + 1 : random.R(s.spread) + s.lowest;
    const int muki = random.R(2);
    return tukuru(syurui, seisudake, quantity, muki);
}

bool seikai(QStringView typed, double kotaeatai)
{
    // Exact on purpose: see tukuru() for why the right decimal always reads
    // as the same double as the expected answer.
    return kit::yomu(typed) == kotaeatai;
}

QString sheetLine(const Mondai &mondai, bool withAnswers)
{
    if (withAnswers)
        return mondai.mondaimoji + u" = "_s + mondai.kotaemoji + u' ' + mondai.kotaetani;
    return mondai.mondaimoji + u'(' + mondai.kotaetani + u") ="_s;
}

} // namespace permo4
