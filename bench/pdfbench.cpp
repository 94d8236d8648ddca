/*
 * Benchmark helpers for PDF output: printToPdf points the shared kit printer at a fresh file,
 * times a caller-supplied print callback and reports duration and size, while pdfPages asks the
 * external pdfinfo tool for the page count.
 */
#include "windowbench.h"

#include "kit/dialogs/canvas.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdio>

namespace bench {

qint64 printToPdf(const QString &label, const QString &pdfPath, const std::function<void()> &print)
{
    // Deleting first means a print that writes nothing reports 0 bytes instead of an earlier run's
    // size.
    QFile::remove(pdfPath);
    QPrinter &p = kit::printer();
    p.setOutputFileName(pdfPath);
    kit::usePdfResolutionIfPdf(p);
    QElapsedTimer timer;
    timer.start();
    print();
    // Timing covers only the callback, not printer setup.
    const qint64 ms = timer.elapsed();
    const qint64 size = QFileInfo(pdfPath).size();
    std::printf("FIGURE print %s: %lld ms, PDF %lld bytes (%.2f MB)\n", qPrintable(label), qlonglong(ms),
                qlonglong(size), double(size) / (1024.0 * 1024.0));
    std::fflush(stdout);
    return size;
}

int pdfPages(const QString &pdfPath)
{
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        return -1;
    QProcess info;
    info.start(pdfinfo, {pdfPath});
    // Returns -1 when pdfinfo is absent, takes over 60 seconds, or prints no "Pages:" line.
    if (!info.waitForFinished(60000))
        return -1;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace bench
