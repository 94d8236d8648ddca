/*
 * Opens the chart module on first use and makes chart views through the function it exports.
 * modulePath gives a test path when one is set, else the module beside the program. module()
 * builds its library once from that path, so setModuleForTest also renames an already made
 * library. makeView loads the module, resolving the export into make.
 */
#include "permo-kiroku/chart.h"

#include "kit/base/library.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace kiroku::chart {

namespace {

QString &testModule()
{
    static QString path;
    return path;
}

kit::Library &module()
{
    static kit::Library library(modulePath());
    return library;
}

// Set by the first load that finds the module.
decltype(&permo_kiroku_chart_view) make = nullptr;

} // namespace

QString modulePath()
{
    if (!testModule().isEmpty())
        return testModule();
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"libpermo-kiroku-chart.so"_s);
}

void setModuleForTest(const QString &path)
{
    testModule() = path;
    module().setFileNameForTest(path);
}

std::unique_ptr<View> makeView(QWidget *parent, const Fonts &fonts, QString *why)
{
    // On failure why gets the module's file and reason, so why must never be null here; the result
    // is then nullptr.
    if (!module().load({kit::symbol("permo_kiroku_chart_view", make)})) {
        *why = u"グラフの部品（%1）を読み込めません: %2"_s.arg(QDir::toNativeSeparators(module().fileName()),
                                                         module().why());
        return nullptr;
    }
    return std::unique_ptr<View>(make(parent, &fonts));
}

} // namespace kiroku::chart
