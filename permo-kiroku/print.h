#pragma once
// The class at a glance on paper (or in a PDF file chosen in the print
// dialog), through the drills' print frame: a heading with the class and the
// days, then one line a child, its drills side by side.
#include "kit/insatu.h"
#include "permo-kiroku/kiroku.h"

class QLineEdit;
class QWidget;

namespace kiroku {

// The frame's request for a summary. The frame's own name box stays at the
// top of every page.
kit::PrintRequest summaryPrintRequest(const ClassSummary &summary, QWidget *window, QLineEdit *messageLine);

// Prints the summary once. The frame asks how many children's copies to
// print, which means nothing for a summary: the question is answered as left
// unanswered (no copies), so the frame prints the sheet once, as its last
// (answer) sheet, and a summary is the same on every sheet. The first
// summary turns the program's printer to landscape.
void printSummary(const ClassSummary &summary, QWidget *window, QLineEdit *messageLine);

} // namespace kiroku
