#include "kit/dialogs/canvas.h"

#include "kit/base/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace kit {

namespace {

Canvas *g_canvas = nullptr;

// Sheets into a PDF file are laid out for 600 dpi, the resolution of the
// usual school laser printer, so that the 200-pixel margins and the line
// spacing come out on paper as they do on such a printer.
constexpr int kPdfResolution = 600;

class PrinterCanvas : public Canvas {
public:
    explicit PrinterCanvas(QPrinter &p) : m_printer(p) {}
    ~PrinterCanvas() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    int pageWidth() override { return m_printer.width(); }
    int pageHeight() override { return m_printer.height(); }

    void beginDoc() override
    {
        if (toPdf() && m_painter.isActive()) {
            if (!m_printer.newPage())
                fail();
        } else {
            if (nowhereToPrint(m_printer))
                throw Error(QStringLiteral("プリンタが見つかりません。印刷の画面でプリンタを選ぶか、"
                                           "「PDF ファイルに出力」を選んでください。"));
            m_printer.setDocName(QCoreApplication::applicationName());
            if (!m_painter.begin(&m_printer))
                fail();
            m_fileBegun = toPdf();
        }
        // A thin line that still prints clearly: one dot at 150 dpi, about 0.17 mm,
        // where a single dot of a fine printer is hardly seen.
        m_painter.setPen(QPen(Qt::black, qMax(1, m_printer.resolution() / 150)));
        m_painter.setFont(m_font);
    }

    void endDoc() override
    {
        // On a printer, ending the painter sends the page as its own job.
        if (!toPdf())
            end();
    }

    void finish() override
    {
        if (m_painter.isActive())
            end();
    }

    void setFont(const QString &face, int points) override
    {
        // By the installed stand-in's own name, as the windows' fonts.
        m_font = QFont(QFont::substitute(face.isEmpty() ? defaultPrinterFace() : face));
        m_font.setPointSize(points);
        if (m_painter.isActive())
            m_painter.setFont(m_font);
    }

    void moveTo(int x, int y) override { m_pen = QPoint(x, y); }
    void lineTo(int x, int y) override
    {
        m_painter.drawLine(m_pen, QPoint(x, y));
        m_pen = QPoint(x, y);
    }
    void textOut(int x, int y, const QString &text) override
    {
        m_painter.drawText(QPoint(x, y + metrics().ascent()), text);
    }
    int textWidth(const QString &text) override { return metrics().horizontalAdvance(text); }
    int textHeight(const QString &) override { return metrics().height(); }

private:
    bool toPdf() const { return m_printer.outputFormat() == QPrinter::PdfFormat; }
    QFontMetrics metrics() const { return QFontMetrics(m_font, &m_printer); }

    void end()
    {
        const bool ok = m_painter.end();
        if (!ok || m_printer.printerState() == QPrinter::Error)
            fail();
        // Qt's PDF writer does not report failed writes: a disk that fills up
        // leaves a cut file and no error. A file without its end is no PDF.
        if (toPdf() && !wholePdf(m_printer.outputFileName()))
            fail();
    }

    static bool wholePdf(const QString &fileName)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
            return false;
        constexpr qint64 kTail = 1024;
        if (!file.seek(qMax<qint64>(0, file.size() - kTail)))
            return false;
        return file.read(kTail).trimmed().endsWith("%%EOF");
    }

    // Only a regular file: the output may be a device such as /dev/full.
    static void removeIfFile(const QString &fileName)
    {
        if (QFileInfo(fileName).isFile())
            QFile::remove(fileName);
    }

    [[noreturn]] void fail()
    {
        // A PDF file this canvas began and could not finish is of no use:
        // it goes, rather than be taken for the sheets.
        if (toPdf() && m_fileBegun) {
            if (m_painter.isActive())
                m_painter.end();
            removeIfFile(m_printer.outputFileName());
            m_fileBegun = false;
        }
        if (toPdf())
            throw Error(QStringLiteral("PDF ファイル %1 に書き込めません。")
                            .arg(QDir::toNativeSeparators(QFileInfo(m_printer.outputFileName()).absoluteFilePath())));
        throw Error(QStringLiteral("プリンタ %1 で印刷できません。").arg(m_printer.printerName()));
    }

    QPrinter &m_printer;
    QPainter m_painter;
    QFont m_font{defaultPrinterFace()};
    QPoint m_pen;
    bool m_fileBegun = false; // the PDF file is opened and written to
};

} // namespace

QString defaultPrinterFace() { return QStringLiteral("ＭＳ Ｐゴシック"); }

QPrinter &printer()
{
    static QPrinter *p = new QPrinter(QPrinter::HighResolution);
    return *p;
}

bool nowhereToPrint(const QPrinter &p)
{
    return p.outputFormat() == QPrinter::PdfFormat ? p.outputFileName().isEmpty()
                                                   : p.printerName().isEmpty();
}

QString defaultPdfFile()
{
    // A program may name what it prints (the document name); else the program.
    const QString name = printer().docName();
    return QDir::home().filePath(
        (name.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() : name) +
        QStringLiteral(".pdf"));
}

std::unique_ptr<Canvas> printerCanvas(QPrinter &p) { return std::make_unique<PrinterCanvas>(p); }

void setCanvas(Canvas *canvas) { g_canvas = canvas; }

std::shared_ptr<Canvas> openCanvas()
{
    if (g_canvas)
        return std::shared_ptr<Canvas>(g_canvas, [](Canvas *) {});
    return printerCanvas(printer());
}

void usePdfResolutionIfPdf(QPrinter &p)
{
    if (p.outputFormat() == QPrinter::PdfFormat)
        p.setResolution(kPdfResolution);
}

} // namespace kit
