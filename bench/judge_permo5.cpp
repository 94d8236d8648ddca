// Judging one answer in the ratio drill: Enter in the box of the asked field,
// kind 1, 100 problems.
#include "permo5/per5a.h"
#include "permo5/wariai.h"
#include "windowbench.h"


namespace {

class Driver : public bench::FormDriver<permo5::TForm1> {
public:
    QString program() const override { return QStringLiteral("permo5"); }
    QLineEdit *fill(bool right) override
    {
        // The asked field's exact decimal, as the child types it.
        qint32 milli = 0;
        for (qint32 v : form->problems().at(form->drill().mondaibango()).cells)
            if (v < 0)
                milli = -v;
        QLineEdit *box = form->box(form->awaitedBox());
        box->setText(permo5::text(right ? milli : milli + permo5::kMilli));
        box->setFocus();
        return box;
    }
    // The end of a set leaves the boxes judging nothing until the next start.
    bool over() override { return !form->drill().answering(); }

protected:
    void start() override { form->Button1->click(); }
};

} // namespace

std::unique_ptr<bench::JudgeDriver> bench::makeDriver() { return std::make_unique<Driver>(); }

int main(int argc, char **argv) { return bench::judgeMain(argc, argv); }
