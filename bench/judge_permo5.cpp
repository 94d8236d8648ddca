// Judging one answer in the ratio drill: Enter in the box of the asked field,
// kind 1, 100 problems.
#include "permo5/per5a.h"
#include "permo5/wariai.h"
#include "windowbench.h"

#include <cmath>

namespace {

class Driver : public bench::FormDriver<permo5::TForm1> {
public:
    QString program() const override { return QStringLiteral("permo5"); }
    QLineEdit *fill(bool right) override
    {
        // The exact decimal the box expects, as the child types it.
        const qint32 sen = qint32(std::lround(form->seikai * permo5::kSen));
        QLineEdit *box = form->box(form->wakuban);
        box->setText(permo5::text(right ? sen : sen + permo5::kSen));
        box->setFocus();
        return box;
    }
    // The end of a set leaves the boxes judging nothing until the next start.
    bool over() override { return !form->kotaemachif; }

protected:
    void start() override { form->Button1->click(); }
};

} // namespace

std::unique_ptr<bench::JudgeDriver> bench::makeDriver() { return std::make_unique<Driver>(); }

int main(int argc, char **argv) { return bench::judgeMain(argc, argv); }
