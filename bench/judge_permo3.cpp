// Judging one answer in the fraction drill: whole part and denominator typed,
// Enter in the numerator box judges. Adding fractions with whole parts.
#include "permo3/per4a.h"
#include "windowbench.h"

namespace {

QString numberOrEmpty(qint32 v) { return v == 0 ? QString() : QString::number(v); }

class Driver : public bench::FormDriver<permo3::TForm1> {
public:
    QString program() const override { return QStringLiteral("permo3"); }
    QLineEdit *fill(bool right) override
    {
        const permo3::Mondai &m = form->problems();
        form->Edit7->setText(QString::number(right ? m.kotaeseisu : m.kotaeseisu + 1));
        form->Edit8->setText(numberOrEmpty(m.kotaebunbo));
        form->Edit9->setText(numberOrEmpty(m.kotaebunsi));
        form->Edit9->setFocus();
        return form->Edit9;
    }

protected:
    void start() override
    {
        form->RadioGroup2->item(1)->click();
        form->Button1->click();
    }
};

} // namespace

std::unique_ptr<bench::JudgeDriver> bench::makeDriver() { return std::make_unique<Driver>(); }

int main(int argc, char **argv) { return bench::judgeMain(argc, argv); }
