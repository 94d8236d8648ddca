// Fuzz target for the record writer's line reader and checker
// (permo-record/record.h, checkLine): any bytes as one spool line.
//
// A line is either a record or refused with one of the known codes; a record
// keeps only what a store takes (texts without NUL of at most kMaxText bytes,
// a value of the column's type) and written back as a line (toJson) it is
// read as the same record. Any bytes quoted as a JSON string read back as
// themselves when they are UTF-8.
#include "expect.h"
#include "permo-record/json.h"
#include "permo-record/record.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

using namespace permo::record;

namespace {

QString shown(std::string_view bytes)
{
    return QString::fromLatin1(QByteArray(bytes.data(), qsizetype(std::min<std::size_t>(bytes.size(), 300))).toHex());
}

bool knownRefusal(const std::string &code)
{
    if (code == "bad-json" || code == "not-a-record")
        return true;
    if (code.rfind("bad-value:", 0) != 0)
        return false;
    const std::string column = code.substr(10);
    for (const schema::Table &t : schema::kRecordTables)
        for (const schema::Column &c : t.columns)
            if (c.name == column)
                return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    const Checked c = checkLine(line);
    EXPECT(c.record.has_value() != !c.refusal.empty(), shown(line));
    if (!c.record) {
        EXPECT(knownRefusal(c.refusal), QString::fromStdString(c.refusal));
    } else {
        const Record &r = *c.record;
        EXPECT(r.table && schema::recordTable(r.table->name) == r.table, shown(line));
        EXPECT(r.values.size() == r.table->columns.size(), shown(line));
        for (std::size_t i = 0; i < r.values.size(); ++i) {
            const schema::Column &col = r.table->columns[i];
            if (const std::string *s = std::get_if<std::string>(&r.values[i])) {
                EXPECT(col.type == schema::Type::Text, shown(line));
                EXPECT(s->size() <= schema::kMaxText && s->find('\0') == std::string::npos && validUtf8(*s),
                       shown(line));
                EXPECT(!col.required || !s->empty(), shown(line));
            } else if (std::holds_alternative<std::int32_t>(r.values[i])) {
                EXPECT(col.type == schema::Type::Integer, shown(line));
            } else {
                EXPECT(!col.required, shown(line));
            }
        }
        const std::string again = toJson(r);
        EXPECT(again.find('\n') == std::string::npos, shown(line));
        const Checked back = checkLine(again);
        EXPECT(back.record && *back.record == r, QString::fromStdString(again));
    }

    // quote(): any bytes become one JSON string that reads back as them
    // (invalid UTF-8 replaced).
    JsonObject o;
    const std::string quoted = "{\"k\":" + quote(line) + "}";
    EXPECT(parseFlatObject(quoted, o) && o.size() == 1 && o.count("k"), shown(line));
    EXPECT(o["k"].kind == JsonValue::Kind::String && validUtf8(o["k"].text), shown(line));
    if (validUtf8(line))
        EXPECT(o["k"].text == line, shown(line));
    return 0;
}
