#pragma once
// What permo-kiroku does without a window, for scripts and for the
// administrator's first steps:
//   permo-kiroku [--store URL] --import-class FILE [--class NAME]
//   permo-kiroku [--store URL] --export-csv FILE [--from YYYY-MM-DD] [--to YYYY-MM-DD]
// The store is the one named by --store, else by /etc/permo/records.conf.
#include "kit/store.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace kiroku {

// Exit codes: done, failed (store, file), the command line is wrong.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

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

// Opens a store as the teacher. Only importing a class list may make a new
// SQLite file; reading never does, so a mistyped name leaves nothing behind.
// Empty when open, else why not.
QString openStore(kit::records::Store &store, bool mayCreate);

} // namespace kiroku
