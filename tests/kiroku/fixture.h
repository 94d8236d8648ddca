#pragma once
// A small class-record store for the tests of the teacher's view: class 3-1
// with four children on its list and one only in its records, a child of
// 3-2, and sets and answers at known times and scores. The tests run in
// Tokyo time (UTC+9), so that a local day and a UTC day differ.
#include "kit/records/store.h"
#include "permo-kiroku/kiroku.h"

#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QString>

namespace fixture {

// Class 3-1's list: 1 青木 陽翔, 2 石川 "ゆい", 結衣 (a quote and a comma),
// 3 伊藤 蓮 (no records), 4 上田 さくら. Child 7, 小川 芽依, is only in the
// records; 3-2 has 遠藤 湊 as 1.
inline const QString kQuotedName = QStringLiteral("石川 \"ゆい\", 結衣");
// The range most checks use: September to November 2026, local days.
inline const kiroku::Range kTerm{QDate(2026, 9, 1), QDate(2026, 11, 30)};

// A set record: class, child, program, when it ended (UTC) and its score
// (-1: none).
QJsonObject set(const QString &klass, int child, const QString &name, const QString &program,
                const QString &endedAt, int score);
// An answer record.
QJsonObject answer(const QString &klass, int child, const QString &name, const QString &program,
                   const QString &kind, const QString &problem, const QString &typed,
                   const QString &judgement, bool firstTry, const QString &answeredAt, int ms = 4000);

// Every record of the fixture.
QList<QJsonObject> records();
// The answer records, and those answered in kTerm (local days): all but
// the one just before the term and the one after it.
inline constexpr int kAnswers = 18;
inline constexpr int kAnswersInTerm = 16;

// Puts into the store's deliveries (emptied first) five deliveries of three
// machines: PC-01 (taro twice, 2 records set aside the second time; hanako
// once), PC-02 (jiro, last just over a week before the latest delivery) and
// PC-03 (no account, exactly a week before it). Empty when done, else why not.
QString addDeliveries(const QSqlDatabase &db);

// Makes the store at url (a SQLite file in an existing folder, or a server's
// database, emptied first): the lists imported and the records added through
// the store. Empty when done, else why not.
QString make(const QString &url);

// What a run of the real permo-kiroku did.
struct Run {
    int exitCode = -1; // -1: it did not end within a minute, or crashed
    QString out;
    QString err;
};
// The environment of a run with nothing to show a window on, in Tokyo time.
QProcessEnvironment headless();
// Runs the program `exe` with `arguments` in `env`.
Run runKiroku(const QString &exe, const QStringList &arguments, const QProcessEnvironment &env = headless());

} // namespace fixture
