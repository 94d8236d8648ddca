#pragma once
// The teacher's pages on paper (or in a PDF file chosen in the print dialog),
// through the drills' print frame, with no child's name box: the class at a
// glance (a heading with the class and the days, then one line a child, its
// drills side by side), and one child's report on one page for a talk with
// the parents.
#include "kit/print/insatu.h"
#include "permo-kiroku/kiroku.h"

#include <QDate>

class QLineEdit;
class QWidget;

namespace kiroku {

// The frame's request for a summary.
kit::PrintRequest summaryPrintRequest(const ClassSummary &summary, QWidget *window, QLineEdit *messageLine);

// Prints the summary once: one summary, not a sheet per child, so the frame
// asks no number of copies and prints its one (answer) sheet. The summary
// goes across the sheet (landscape); the print dialog may turn it back.
void printSummary(const ClassSummary &summary, QWidget *window, QLineEdit *messageLine);

// The frame's request for one child's report: always one page (portrait).
kit::PrintRequest childReportPrintRequest(const ChildReport &report, QWidget *window, QLineEdit *messageLine);
void printChildReport(const ChildReport &report, QWidget *window, QLineEdit *messageLine);

// The name proposed for a PDF file of the summary and of a child's report
// (without ".pdf"): the class, the child and the day printed, with no folder
// separators: "きろく_3-1_2026-12-13", "きろく_3-1_2番_青木 陽翔_2026-12-13".
QString summaryFileName(const QString &klass, const QDate &day);
QString childReportFileName(const QString &klass, const ChildRef &child, const QDate &day);

} // namespace kiroku
