// Judging one answer in the unit-conversion drill: Enter in the answer box,
// the first kind, 100 problems.
#include "permo4/per3a.h"
#include "windowbench.h"

namespace {

class Driver : public bench::FormDriver<permo4::TForm1> {
public:
    QString program() const override { return QStringLiteral("permo4"); }
    QLineEdit *fill(bool right) override
    {
        const QString answer = form->problems().kotaemoji.trimmed();
        form->Edit2->setText(right ? answer : answer + QStringLiteral("1"));
        return form->Edit2;
    }

protected:
    void start() override { form->Button1->click(); }
};

} // namespace

std::unique_ptr<bench::JudgeDriver> bench::makeDriver() { return std::make_unique<Driver>(); }

int main(int argc, char **argv) { return bench::judgeMain(argc, argv); }
