#pragma once
// What every program does once at start-up, before it creates its forms, and
// the whole start of a drill program (runDrill).
#include "kit/app/classrecords.h"
#include "kit/controls/perA7.h"

#include <QApplication>
#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

namespace kit {

// Sets the application title (none for an empty text: error boxes then bear the
// program's file name), maps the original font names onto the Japanese Gothic
// fonts, and loads the Japanese texts of Qt's own dialog buttons.
void startUp(QApplication &app, const QString &title);

// The font substitutions alone (tests use them without the rest).
void substituteFonts();

// Hints for the whole program: background colour and the delay before a hint
// shows. Programs that show hints on single controls only skip this and keep
// the toolkit's colour and delay.
void setHints(QApplication &app, const QColor &colour, int delayMs);

struct Hints {
    QColor colour;
    int delayMs;
};

// How one drill program starts. The texts are the program list's
// (programlist.h, made from programs.txt), which live as long as the program.
struct DrillStart {
    QStringView name;           // as the class records name the program: "permo7"
    QStringView title;          // the application title; empty: none
    std::optional<Hints> hints; // none: the toolkit's colour and delay
    bool numberDialog = true;   // the number-entry dialog (kit::TForm2) the window asks with
};

// startUp with the drill's title, then its hints if it has any.
void startUp(QApplication &app, const DrillStart &start);

// A drill program from start to end: the application, the start-up above, the
// class records (off unless a store is named), the main window `Form` with the
// records' name panel, the number-entry dialog after it where the drill has
// one, the window shown, the child's name picked, and the event loop.
// Form is the drill's window class; it has drill().
template <class Form>
int runDrill(int &argc, char **argv, const DrillStart &start)
{
    QApplication app(argc, argv);
    startUp(app, start);
    ClassRecords records(start.name.toString(), app.arguments());
    Form form;
    records.attach(form, form.drill());
    // Made after the main window, and gone before it.
    std::optional<TForm2> numberDialog;
    if (start.numberDialog)
        numberDialog.emplace();
    form.show();
    records.pickChild();
    return app.exec();
}

} // namespace kit
