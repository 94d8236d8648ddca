#pragma once
// The class record store's tables, in plain C++ (no Qt), shared by the
// programs (through kit/records/store.h) and by the record writer permo-record, which
// must stay free of Qt because it runs setgid.
//
// A record is a flat JSON object: "table" and that table's columns. Text
// columns hold UTF-8 without NUL characters; integer columns hold signed
// 32-bit numbers (PostgreSQL's INTEGER). The id is every table's primary key,
// so a record delivered twice is stored once.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/vfs.h>

namespace kit::records::schema {

// The schema this source writes: its revision. A store of a lower revision is
// upgraded (on PostgreSQL by the teacher's view only: the drills' role makes
// no tables).
inline constexpr int kVersion = 5;

// Which writers a store still takes. A store's schema_version.version holds
// the oldest revision of a writer that may still add records to it, and a
// writer refuses a store whose version is above its own kVersion (every
// writer since the first compares so). Up to revision 3 that was the
// revision itself; since then a store keeps its revision in a column of its
// own, and a step that only adds (a nullable column, a table, an index)
// leaves the version where it was, so that the drills of machines not yet
// updated go on recording into a store a newer program has upgraded.
inline constexpr int oldestWriterAt(int revision)
{
    return revision <= 3 ? revision : 3;
}
inline constexpr int kOldestWriter = oldestWriterAt(kVersion);
// The last revision that changes the tables a writer writes. The record
// writer makes a new store whole but brings an existing one no further than
// this: the later steps only add the teacher's view's indexes, which on years
// of records take longer than a delivery may, and the teacher's view makes
// them when it opens the store.
inline constexpr int kWriterRevision = 4;

enum class Type { Text, Integer };

struct Column {
    std::string_view name;
    Type type;
    bool required; // a record without it (or with an empty text) is not one
};

// The longest text a record keeps in a column (in UTF-8 bytes); longer texts
// are cut when a record is made.
inline constexpr std::size_t kMaxText = 2000;
inline constexpr std::int64_t kMinInteger = INT32_MIN;
inline constexpr std::int64_t kMaxInteger = INT32_MAX;

using T = Type;
inline constexpr std::array kAnswers{
    Column{"id", T::Text, true},          Column{"set_id", T::Text, false},
    Column{"answered_at", T::Text, true}, Column{"machine", T::Text, false},
    Column{"program", T::Text, true},     Column{"class_name", T::Text, false},
    Column{"child_number", T::Integer, false}, Column{"child_name", T::Text, false},
    Column{"kind", T::Text, false},       Column{"problem_number", T::Integer, false},
    Column{"problem", T::Text, false},    Column{"typed", T::Text, false},
    Column{"judgement", T::Text, true},   Column{"first_try", T::Integer, true},
    Column{"ms", T::Integer, false},
};
inline constexpr std::array kSets{
    Column{"id", T::Text, true},          Column{"machine", T::Text, false},
    Column{"program", T::Text, true},     Column{"class_name", T::Text, false},
    Column{"child_number", T::Integer, false}, Column{"child_name", T::Text, false},
    Column{"kind", T::Text, false},       Column{"started_at", T::Text, true},
    Column{"ended_at", T::Text, true},    Column{"problem_count", T::Integer, false},
    Column{"first_try_right", T::Integer, false}, Column{"score", T::Integer, false},
    Column{"answers_shown", T::Integer, false},
};
inline constexpr std::array kPrints{
    Column{"id", T::Text, true},      Column{"printed_at", T::Text, true},
    Column{"machine", T::Text, false}, Column{"program", T::Text, true},
    Column{"kind", T::Text, false},   Column{"problem_count", T::Integer, false},
    Column{"copies", T::Integer, false},
};
// One row per delivery that stored or set aside records: when each machine
// (and account) last delivered, and how many records the store refused, so
// that the teacher sees a machine whose records stopped coming.
inline constexpr std::array kDeliveries{
    Column{"id", T::Text, true},       Column{"delivered_at", T::Text, true},
    Column{"machine", T::Text, false}, Column{"account", T::Text, false},
    Column{"records", T::Integer, false}, Column{"set_aside", T::Integer, false},
};

struct Table {
    std::string_view name;
    std::span<const Column> columns;
};

// The tables a drill adds records to (a spool line names one of these).
inline constexpr std::array kRecordTables{
    Table{"answers", kAnswers},
    Table{"sets", kSets},
    Table{"prints", kPrints},
};
inline constexpr Table kDeliveriesTable{"deliveries", kDeliveries};

// The table a record names, or nullptr for none of ours.
inline const Table *recordTable(std::string_view name)
{
    for (const Table &t : kRecordTables)
        if (t.name == name)
            return &t;
    return nullptr;
}

// The schema, step by step: step k brings a store from version k-1 to k.
// Times are UTC in ISO 8601 with milliseconds ("2026-12-13T10:00:00.000Z"),
// the same text in both engines, and in order when sorted.
inline std::vector<std::string> step(int version, bool postgres)
{
    switch (version) {
    case 1: {
        std::vector<std::string> s = {
            "CREATE TABLE schema_version (version INTEGER NOT NULL)",
            "INSERT INTO schema_version (version) VALUES (0)",
            "CREATE TABLE children (class_name TEXT NOT NULL, child_number INTEGER NOT NULL, "
            "child_name TEXT NOT NULL, PRIMARY KEY (class_name, child_number))",
            "CREATE TABLE answers (id TEXT PRIMARY KEY, set_id TEXT, answered_at TEXT NOT NULL, "
            "machine TEXT, program TEXT NOT NULL, class_name TEXT, child_number INTEGER, child_name TEXT, "
            "kind TEXT, problem_number INTEGER, problem TEXT, typed TEXT, judgement TEXT NOT NULL, "
            "first_try INTEGER NOT NULL, ms INTEGER)",
            "CREATE TABLE sets (id TEXT PRIMARY KEY, machine TEXT, program TEXT NOT NULL, "
            "class_name TEXT, child_number INTEGER, child_name TEXT, kind TEXT, started_at TEXT NOT NULL, "
            "ended_at TEXT NOT NULL, problem_count INTEGER, first_try_right INTEGER, score INTEGER, "
            "answers_shown INTEGER)",
            "CREATE TABLE prints (id TEXT PRIMARY KEY, printed_at TEXT NOT NULL, machine TEXT, "
            "program TEXT NOT NULL, kind TEXT, problem_count INTEGER, copies INTEGER)",
        };
        if (postgres)
            // The drills' role may add records and read the class list, nothing more.
            s.push_back("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'permo_drill') THEN "
                        "GRANT SELECT ON schema_version, children TO permo_drill; "
                        "GRANT INSERT ON answers, sets, prints TO permo_drill; END IF; END $$");
        return s;
    }
    case 2:
        // What the teacher's view looks up: one child's records over time.
        return {"CREATE INDEX answers_by_child ON answers (class_name, child_number, answered_at)",
                "CREATE INDEX sets_by_child ON sets (class_name, child_number, ended_at)"};
    case 3: {
        std::vector<std::string> s = {
            "CREATE TABLE deliveries (id TEXT PRIMARY KEY, delivered_at TEXT NOT NULL, machine TEXT, "
            "account TEXT, records INTEGER, set_aside INTEGER)",
            "CREATE INDEX deliveries_by_machine ON deliveries (machine, delivered_at)",
        };
        if (postgres)
            s.push_back("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'permo_drill') THEN "
                        "GRANT INSERT ON deliveries TO permo_drill; END IF; END $$");
        return s;
    }
    case 4:
        // Additive: the drills of revision 3 still write (see oldestWriterAt).
        return {"ALTER TABLE schema_version ADD COLUMN revision INTEGER",
                // The reading of a name (ふりがな), shown above a name in kanji.
                "ALTER TABLE children ADD COLUMN child_reading TEXT"};
    case 5:
        // Additive (indexes only): what the teacher's view reads over a range of
        // days, so that each of its queries reads that range alone and in order.
        return {
            // A class's answers by time: the problems most missed, the time
            // spent, a class's export and deletion. Holding the columns the
            // most-missed list reads, it answers that without the table
            // (SQLite has no INCLUDE: the further columns are keys there).
            postgres ? "CREATE INDEX answers_by_class ON answers (class_name, answered_at) "
                       "INCLUDE (child_number, program, kind, problem, judgement, typed)"
                     : "CREATE INDEX answers_by_class ON answers (class_name, answered_at, child_number, "
                       "program, kind, problem, judgement, typed)",
            // Every answer by time (the export's order) and the deletion before a day.
            "CREATE INDEX answers_by_time ON answers (answered_at, id)",
            // A class's sets in the order they ended (the class at a glance),
            // and every set before a day.
            "CREATE INDEX sets_by_class ON sets (class_name, ended_at, id)",
            "CREATE INDEX sets_by_time ON sets (ended_at)",
        };
    default:
        return {};
    }
}

// The statement that marks a store as brought to `revision` (after its step).
inline std::string markRevision(int revision)
{
    if (revision <= 3)
        return "UPDATE schema_version SET version = " + std::to_string(revision);
    return "UPDATE schema_version SET revision = " + std::to_string(revision) +
           ", version = " + std::to_string(oldestWriterAt(revision));
}

// Whether schema_version has its revision column (a store of revision 4 or
// later): one row with a count.
inline const char *revisionColumnQuery(bool postgres)
{
    return postgres ? "SELECT count(*) FROM information_schema.columns WHERE table_schema = current_schema() "
                      "AND table_name = 'schema_version' AND column_name = 'revision'"
                    : "SELECT count(*) FROM pragma_table_info('schema_version') WHERE name = 'revision'";
}
// A store's revision: with the column, else its version (which was the
// revision up to 3).
inline const char *revisionQuery(bool hasRevisionColumn)
{
    return hasRevisionColumn ? "SELECT max(coalesce(revision, version)) FROM schema_version"
                             : "SELECT max(version) FROM schema_version";
}

// How a SQLite store keeps its journal. With a write-ahead log a long read
// (an export) goes on while a drill's records are added, and no reader waits
// for a writer. The log's index is shared memory, though (the -shm file, which
// every process maps), and that holds only among the processes of one machine
// on a local file system: a store on a network folder keeps the rollback
// journal. SQLite gives the -wal and -shm files the store file's owner and
// mode (0660), as it does the rollback journal.
inline bool writeAheadLogFits(const std::string &path)
{
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // xfs
    case 0x9123683EUL: // btrfs
    case 0x01021994UL: // tmpfs
    case 0x858458F6UL: // ramfs
    case 0x2FC12FC1UL: // zfs
    case 0xF2F52010UL: // f2fs
    case 0x794C7630UL: // overlayfs
    case 0x52654973UL: // reiserfs
    case 0x3153464AUL: // jfs
    case 0xCA451A4EUL: // bcachefs
        return true;
    default: // NFS, SMB, FUSE (sshfs) and anything unknown
        return false;
    }
}
inline constexpr const char *kJournalModeQuery = "PRAGMA journal_mode";
inline constexpr const char *kWriteAheadLog = "PRAGMA journal_mode=WAL";
// A store that had the log where it no longer fits (a file moved to a network
// folder) goes back to the rollback journal, when no one else has it open.
inline constexpr const char *kRollbackJournal = "PRAGMA journal_mode=DELETE";

} // namespace kit::records::schema
