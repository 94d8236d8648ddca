/*
 * Turns one spool line into a Record checked against the schema tables, and turns a Record back
 * into a line. checkLine parses a flat JSON object, finds its table and builds one Value per
 * column in column order, stopping at the first bad column with a refusal naming it. toJson writes
 * the table name first, then each column that has a value.
 */
#include "permo-record/record.h"

#include "permo-record/json.h"

namespace permo::record {

Checked checkLine(std::string_view line)
{
    Checked c;
    JsonObject object;
    // The length is checked before parsing, so an oversized line is never parsed.
    if (line.size() > kMaxLine || !parseFlatObject(line, object)) {
        c.refusal = "bad-json";
        return c;
    }
    const auto table = object.find("table");
    const schema::Table *t = table != object.end() && table->second.kind == JsonValue::Kind::String
                                 ? schema::recordTable(table->second.text)
                                 : nullptr;
    if (!t) {
        c.refusal = "not-a-record";
        return c;
    }
    Record r;
    r.table = t;
    r.values.reserve(t->columns.size());
    for (const schema::Column &column : t->columns) {
        const auto bad = [&] {
            c.refusal = "bad-value:" + std::string(column.name);
            return c;
        };
        const auto it = object.find(std::string(column.name));
        // A missing key and an explicit null are treated the same.
        if (it == object.end() || it->second.kind == JsonValue::Kind::Null) {
            if (column.required)
                return bad();
            r.values.emplace_back(std::monostate{});
            continue;
        }
        const JsonValue &v = it->second;
        if (column.type == schema::Type::Text) {
            if (v.kind != JsonValue::Kind::String || v.text.size() > schema::kMaxText ||
                v.text.find('\0') != std::string::npos || (column.required && v.text.empty()))
                return bad();
            r.values.emplace_back(v.text);
        } else if (v.kind == JsonValue::Kind::Bool) {
            r.values.emplace_back(std::int32_t(v.boolean ? 1 : 0));
        } else if (v.kind == JsonValue::Kind::Number) {
            // A number int32Of cannot read as int32 is refused.
            const std::optional<std::int32_t> n = int32Of(v.text);
            if (!n)
                return bad();
            r.values.emplace_back(*n);
        } else {
            return bad();
        }
    }
    c.record = std::move(r);
    return c;
}

std::string toJson(const Record &record)
{
    std::string out = "{\"table\":" + quote(record.table->name);
    // Bounded by both sizes, so a short or long values vector cannot index past either.
    for (std::size_t i = 0; i < record.values.size() && i < record.table->columns.size(); ++i) {
        const Value &v = record.values[i];
        // Null columns are left out, and checkLine reads a missing key back as no value.
        if (std::holds_alternative<std::monostate>(v))
            continue;
        out += ',';
        out += quote(record.table->columns[i].name);
        out += ':';
        if (const std::string *s = std::get_if<std::string>(&v))
            out += quote(*s);
        else
            out += std::to_string(std::get<std::int32_t>(v));
    }
    out += '}';
    return out;
}

} // namespace permo::record
