#pragma once
// The unit-conversion drill's problems: a quantity in one unit to be written in
// the other unit of one of eleven kinds (lengths, a weight, areas, volumes, and
// a ratio as a decimal against a percentage).
#include "kit/random.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>
#include <array>

namespace permo4 {

// One kind: the two units and how their numbers are written. The number in
// the larger unit is the number in the smaller unit divided by F, and F is
// always 10 to the power k, so it has at most k decimals.
struct Syurui {
    QString komoku;   // item text of the kind box
    qint32 F;         // factor from the larger unit to the smaller
    int w;            // width of the number texts
    int k;            // decimals of the larger-unit number
    QString tiisai;   // smaller unit (its number is whole)
    QString ookii;    // larger unit
    // Draws: R(hani) + sita for the smaller-unit number, or with integer-only
    // problems R(seisuhani) + 1 for the larger-unit number.
    qint32 hani;
    qint32 sita;
    qint32 seisuhani;
};

inline constexpr int kSyuruiSu = 11;
// Kind 10: percentage (smaller unit) against the ratio as a decimal.
inline constexpr int kWariai = 10;

const std::array<Syurui, kSyuruiSu> &syuruiHyo();
// The item texts of the kind box, in kind order.
QStringList komokuList();

// One problem. muki 0 asks for the smaller-unit number in the larger unit,
// muki 1 the other way round.
struct Mondai {
    QString mondaimoji; // problem: number text and unit
    QString kotaetani;  // unit of the answer
    double kotaeatai = 0.0; // the expected answer
    QString kotaemoji;  // the expected answer's number text
    bool operator==(const Mondai &) const = default;
};

// The problem of kind syurui for a drawn quantity: ryou is the smaller-unit
// number n, or with seisudake the larger-unit number m.
Mondai tukuru(int syurui, bool seisudake, qint32 ryou, int muki);

// Draws the quantity of kind syurui, then the direction, and makes the
// problem. The caller reseeds random (or not, while printing) beforehand.
Mondai sakumon(int syurui, bool seisudake, kit::Random &random);

// Whether the typed text is the expected answer. The text is read with
// kit::yomu, which never fails, and compared exactly.
bool seikai(QStringView nyuryoku, double kotaeatai);

// The one line of a problem on a printed sheet: "   123mm(cm) =" on a sheet
// without answers, "   123mm =   12.3 cm" on the answer sheet.
QString insatugyo(const Mondai &mondai, bool kotaetuki);

} // namespace permo4
