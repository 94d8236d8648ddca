// Judging one answer in the file-driven drill: Enter in the answer box with a
// 100-problem file loaded through the open dialog.
#include "permo1/Per1.h"
#include "windowbench.h"

#include <QDir>
#include <QFile>

namespace {

class Driver : public bench::FormDriver<permo1::TForm1> {
public:
    QString program() const override { return QStringLiteral("permo1"); }
    QLineEdit *fill(bool right) override
    {
        // Every answer of the file is "100こ"; a number is compared, so "1" is wrong.
        form->Edit5->setText(right ? form->problems().at(form->drill().mondaibango()).kotaebun : QStringLiteral("1"));
        return form->Edit5;
    }
    bool over() override { return form->drill().over(); }
    void restart() override { form->Button4->click(); }

protected:
    void start() override
    {
        // 100 problems "k＋(100-k)" with the answer "100こ".
        QByteArray text = "たしざんのれんしゅう\n100\n";
        for (int k = 1; k <= 100; ++k)
            text += QByteArray::number(k) + "＋" + QByteArray::number(100 - k) + "\n100こ\n";
        const QString path = QDir(dir->path()).filePath(QStringLiteral("hyaku.txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write the problem file");
        f.close();
        dialogs->files = {path};
        form->Button1->click();
        if (form->drill().mondaimax() != 100)
            qFatal("the problem file was not loaded");
    }
};

} // namespace

std::unique_ptr<bench::JudgeDriver> bench::makeDriver() { return std::make_unique<Driver>(); }

int main(int argc, char **argv) { return bench::judgeMain(argc, argv); }
