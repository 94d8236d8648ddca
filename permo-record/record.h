#pragma once
// One spool line checked against the store's tables (kit/records/schema.h) before the
// store sees it.
#include "kit/records/schema.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace permo::record {

namespace schema = kit::records::schema;

// The longest line read; a longer one is refused as bad-json unread.
inline constexpr std::size_t kMaxLine = 64 * 1024;

// A column's value: none (NULL), a text or an integer, as its type says.
using Value = std::variant<std::monostate, std::string, std::int32_t>;

struct Record {
    const schema::Table *table = nullptr;
    std::vector<Value> values; // one per column of the table, in its order
    bool operator==(const Record &) const = default;
};

struct Checked {
    std::optional<Record> record;
    std::string refusal; // when there is no record: bad-json, not-a-record, bad-value:<column>
};

// A line is a record when it is one flat JSON object naming a table of
// kRecordTables, every required column is there (and a required text is not
// empty), every text is a string without NUL of at most kMaxText bytes and
// every integer a whole number within int32 (true and false count as 1 and 0).
// Keys that are no column are left out; null is no value.
Checked checkLine(std::string_view line);

// The record as a spool line (without the newline).
std::string toJson(const Record &record);

} // namespace permo::record
