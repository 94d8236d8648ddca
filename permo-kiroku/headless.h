#pragma once
// What permo-kiroku does without a window, for scripts and for the
// administrator's first steps:
//   permo-kiroku [--store URL] --import-class FILE [--class NAME]
//   permo-kiroku [--store URL] --export-csv FILE [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//   permo-kiroku [--store URL] --export-xlsx FILE [--from YYYY-MM-DD] [--to YYYY-MM-DD]
// The store is the one named by --store, else by /etc/permo/records.conf; on
// a server named there (the drills' role), the teacher's login name is used.
#include "kit/records/store.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace kiroku {

// Exit codes: done; failed (the store, a file, or a class list refused as a
// whole: nothing was stored); the command line is wrong; a class list stored
// without some of its lines (each one is told on stderr).
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kLinesRefused = 3;

// Whether the arguments ask for one of the commands without a window.
bool headless(const QStringList &arguments);

// Runs the command; what it did goes to out, what went wrong to err.
int runHeadless(const QStringList &arguments, QTextStream &out, QTextStream &err,
                const QString &configFile = kit::records::kSystemConfig);

// What to say when no store is named.
QString noStoreText();

// What to say when the server wants a password the command line cannot ask
// for: where libpq finds one by itself.
QString passwordHelpText();

// Importing a class list file, and what to tell the teacher: the same on the
// command line (done on stdout, trouble on stderr) and in the window.
struct ClassImport {
    int exitCode = kDone;
    QString done;        // what was stored; empty when nothing was
    QStringList trouble; // every line not taken, and why nothing was stored
};
// Reads the class list `fileName` and stores its children as class `klass`,
// replacing that class. A list refused as a whole stores nothing and leaves
// the store unopened (no new SQLite file); a list with some refused lines
// stores the others. The store is opened (may create) unless it is open.
ClassImport importClassList(kit::records::Store &store, const QString &fileName, const QString &klass);

// Opens a store as the teacher. Only importing a class list may make a new
// SQLite file; reading never does, so a mistyped name leaves nothing behind.
// Empty when open, else why not.
QString openStore(kit::records::Store &store, bool mayCreate);

} // namespace kiroku
