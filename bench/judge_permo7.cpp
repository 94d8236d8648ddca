// Judging one answer in the three-integer drill: Enter in the answer box of a
// set of the first kind, 100 problems.
#include "permo7/per7a.h"
#include "windowbench.h"

namespace {

class Driver : public bench::FormDriver<permo7::TForm1> {
public:
    QString program() const override { return QStringLiteral("permo7"); }
    QLineEdit *fill(bool right) override
    {
        const qint32 answer = form->problems().at(form->drill().mondaibango()).kotae;
        form->Edit2->setText(QString::number(right ? answer : answer + 1));
        return form->Edit2;
    }
    bool over() override { return form->drill().idle(); }

protected:
    void start() override { form->Button1->click(); }
};

} // namespace

std::unique_ptr<bench::JudgeDriver> bench::makeDriver() { return std::make_unique<Driver>(); }

int main(int argc, char **argv) { return bench::judgeMain(argc, argv); }
