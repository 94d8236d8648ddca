#pragma once
// What every program does once at start-up, before it creates its forms.
#include <QColor>
#include <QString>

class QApplication;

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

} // namespace kit
