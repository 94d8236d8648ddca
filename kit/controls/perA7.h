#pragma once
// The number-entry dialog: asks for how many problems a set shall have, or how
// many copies of a sheet to print. It has no OK or Cancel button: Enter in the
// box (or the keypad's Enter) accepts, the close box accepts nothing.
//
// Calling protocol: set value1::kazumode, show Form2 modally through
// kit::dialogs().execModal, read value1::kazu.
#include "kit/controls/keypad.h"
#include "kit/base/numbers.h" // entryToInt, the conversion of the typed count

#include <QDialog>
#include <QLineEdit>

namespace kit {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    QLineEdit *Edit1; // the question
    QLineEdit *Edit2; // the entry
    TouchKeyboard *TouchKeyboard1;

    void FormShow();
    void Edit2KeyDown(int &key);

protected:
    void showEvent(QShowEvent *event) override;
};

// The one dialog of the program, created at start-up after the main window.
TForm2 *Form2();

// The calling protocol in one step: kazumode := mode, show the dialog modally,
// return kazu.
qint32 askNumber(qint32 mode);

} // namespace kit
