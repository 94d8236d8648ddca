// Judging one answer in the make-ten drill: Enter in the answer box of an
// addition set (the window starts with one).
#include "permo8/Unit1.h"
#include "windowbench.h"

namespace {

class Driver : public bench::FormDriver<permo8::TForm2, false> {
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
};

} // namespace

std::unique_ptr<bench::JudgeDriver> bench::makeDriver() { return std::make_unique<Driver>(); }

int main(int argc, char **argv) { return bench::judgeMain(argc, argv); }
