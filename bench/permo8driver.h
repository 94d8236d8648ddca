#pragma once
// The make-ten window as the judging benchmarks drive it: an addition set is
// running from the start, and after its last problem a click starts another.
#include "permo8/Unit1.h"
#include "windowbench.h"

namespace bench {

class Permo8Driver : public FormDriver<permo8::TForm2, false> {
public:
    QString program() const override { return QStringLiteral("permo8"); }
    QLineEdit *fill(bool right) override
    {
        const qint32 answer = form->problems().mondai[2][form->drill().mondaibango()];
        form->Edit3->setText(QString::number(right ? answer : answer + 1));
        return form->Edit3;
    }
    // After the last problem the button reads もういちど and Enter would start
    // a new set instead of judging.
    bool over() override { return form->drill().mondaibango() > form->drill().mondaimax(); }
    void restart() override { form->Button1->click(); }
    const kit::Drill &drill() const { return form->drill(); }
};

} // namespace bench
