#pragma once
// The record writer's JSON: one flat object a line, read strictly (the writer
// runs setgid, and whoever runs it chooses its input), and written back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace permo::record {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text; // a string's UTF-8 (NUL possible, from \u0000), or a number's token
};

// Key to value; a key given twice keeps its last value.
using JsonObject = std::unordered_map<std::string, JsonValue>;

// Reads one object whose values are strings, numbers, true, false or null,
// with nothing but blanks around it. False for anything else: invalid UTF-8,
// a control character inside a string, a lone surrogate in \u escapes, a
// nested object or array, trailing text.
bool parseFlatObject(std::string_view line, JsonObject &out);

bool validUtf8(std::string_view bytes);

// The value of a JSON number token when it is a whole number within int32
// (1e3 and 7.0 are; 2.5 and 2147483648 are not). Exact: no floating point.
std::optional<std::int32_t> int32Of(std::string_view numberToken);

// A JSON string literal for UTF-8 text; invalid sequences become U+FFFD.
std::string quote(std::string_view text);

} // namespace permo::record
