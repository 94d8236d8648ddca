#pragma once
// The printed page: the few drawing operations the sheets need, in printer
// device pixels with text placed by its top-left corner. Production draws on
// the program's QPrinter; tests put a recording canvas in its place.
#include <QString>
#include <memory>

class QPrinter;

namespace kit {

class Canvas {
public:
    virtual ~Canvas() = default;

    // The printable area, in device pixels.
    virtual int pageWidth() = 0;
    virtual int pageHeight() = 0;

    // One document is one printed page. On a printer each is its own job; into
    // a PDF file every document of the request becomes the next page.
    virtual void beginDoc() = 0;
    virtual void endDoc() = 0;
    // The request is over: a PDF file is written out.
    virtual void finish() = 0;

    // An empty face is the printer's default face.
    virtual void setFont(const QString &face, int points) = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    virtual void textOut(int x, int y, const QString &text) = 0;
    virtual int textWidth(const QString &text) = 0;
    virtual int textHeight(const QString &text) = 0;
};

// The face used where a drill names none.
QString defaultPrinterFace();

// The program's printer: chosen in the print dialog and kept for the next
// request, as a printer set-up is. It starts on the system's default printer.
QPrinter &printer();

// Neither a printer nor a PDF file is chosen (a machine without printers
// starts so).
bool nowhereToPrint(const QPrinter &p);

// The PDF file the print dialog proposes when there is no printer to print
// on: the printer's document name (else the program's name) with ".pdf", in
// the home folder.
QString defaultPdfFile();

// Lays PDF output out at the resolution of a school laser printer; a real
// printer keeps its own. Called whenever the print dialog has changed p.
void usePdfResolutionIfPdf(QPrinter &p);

// A canvas drawing on p. Raises kit::Error when the printer or the file
// cannot be written.
std::unique_ptr<Canvas> printerCanvas(QPrinter &p);

// The canvas the print frame draws on: the test's when one is installed
// (not owned; nullptr takes it away), otherwise a new one on printer().
void setCanvas(Canvas *canvas);
std::shared_ptr<Canvas> openCanvas();

} // namespace kit
