#include "permo-record/json.h"

namespace permo::record {

namespace {

// Length of the UTF-8 sequence at p (strict: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when there is none.
std::size_t sequenceAt(std::string_view s, std::size_t p)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(p);
    if (c < 0x80)
        return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    // The narrowed second-byte ranges reject what a plain lead/continuation check would pass. E0
    // below A0 and F0 below 90 are overlong forms, ED above 9F encodes surrogates, and F4 above 8F
    // goes past U+10FFFF. C0, C1, F5 to FF and stray continuation bytes are refused as leads.
    // Example: C3 A9 gives 2, and ED A0 80 gives 0.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    if (p + n > s.size())
        return 0;
    if (b(p + 1) < lo || b(p + 1) > hi)
        return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (b(p + i) < 0x80 || b(p + i) > 0xBF)
            return 0;
    return n;
}

void appendUtf8(std::string &out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

class Parser {
public:
    explicit Parser(std::string_view s) : m_s(s) {}

    // The whole input must be the object: end() allows only blanks after the closing brace. "{}"
    // is accepted. A trailing comma, as in {"a":1,}, fails because a key string must follow it. A
    // repeated key replaces the earlier value.
    bool object(JsonObject &out)
    {
        blanks();
        if (!take('{'))
            return false;
        blanks();
        if (take('}'))
            return end();
        for (;;) {
            std::string key;
            blanks();
            if (!string(key))
                return false;
            blanks();
            if (!take(':'))
                return false;
            blanks();
            JsonValue v;
            if (!value(v))
                return false;
            out.insert_or_assign(std::move(key), std::move(v));
            blanks();
            if (take('}'))
                return end();
            if (!take(','))
                return false;
        }
    }

private:
    bool end()
    {
        blanks();
        return m_p == m_s.size();
    }
    bool take(char c)
    {
        if (m_p < m_s.size() && m_s[m_p] == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    void blanks()
    {
        while (m_p < m_s.size() && (m_s[m_p] == ' ' || m_s[m_p] == '\t' || m_s[m_p] == '\n' || m_s[m_p] == '\r'))
            ++m_p;
    }
    bool word(std::string_view w)
    {
        if (m_s.substr(m_p, w.size()) != w)
            return false;
        m_p += w.size();
        return true;
    }
    // Chosen by the first character. Anything unmatched is tried as a number, so '[' and '{' fail
    // there, which is how nested values are refused. For false, the default boolean already holds.
    bool value(JsonValue &v)
    {
        if (m_p >= m_s.size())
            return false;
        switch (m_s[m_p]) {
        case '"':
            v.kind = JsonValue::Kind::String;
            return string(v.text);
        case 't':
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
            return word("true");
        case 'f':
            v.kind = JsonValue::Kind::Bool;
            return word("false");
        case 'n':
            v.kind = JsonValue::Kind::Null;
            return word("null");
        default:
            v.kind = JsonValue::Kind::Number;
            return number(v.text);
        }
    }
    bool digits()
    {
        const std::size_t from = m_p;
        while (m_p < m_s.size() && m_s[m_p] >= '0' && m_s[m_p] <= '9')
            ++m_p;
        return m_p > from;
    }
    // Checks the JSON number grammar and keeps the token as text, unconverted. A leading zero ends
    // the integer part, so "01" leaves "1" unread and the object then fails. "1.", ".5" and "-"
    // are refused here.
    bool number(std::string &token)
    {
        const std::size_t from = m_p;
        take('-');
        if (take('0')) {
            // no leading zeros
        } else if (m_p < m_s.size() && m_s[m_p] >= '1' && m_s[m_p] <= '9') {
            digits();
        } else
            return false;
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        token.assign(m_s.substr(from, m_p - from));
        return true;
    }
    bool hex4(std::uint32_t &v)
    {
        if (m_p + 4 > m_s.size())
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_s[m_p++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= std::uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    bool string(std::string &out)
    {
        if (!take('"'))
            return false;
        for (;;) {
            if (m_p >= m_s.size())
                return false;
            const unsigned char c = static_cast<unsigned char>(m_s[m_p]);
            if (c == '"') {
                ++m_p;
                return true;
            }
            // Raw control bytes must come escaped. Other bytes, including multi-byte UTF-8 already
            // checked by parseFlatObject, are copied as they are.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                out += char(c);
                ++m_p;
                continue;
            }
            ++m_p;
            if (m_p >= m_s.size())
                return false;
            const char e = m_s[m_p++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t cp;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return false; // a low surrogate alone
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low;
                    if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
    }

    std::string_view m_s;
    std::size_t m_p = 0;
};

} // namespace

bool validUtf8(std::string_view bytes)
{
    for (std::size_t p = 0; p < bytes.size();) {
        const std::size_t n = sequenceAt(bytes, p);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

bool parseFlatObject(std::string_view line, JsonObject &out)
{
    out.clear();
    if (!validUtf8(line))
        return false;
    Parser p(line);
    if (p.object(out))
        return true;
    // Cleared again so that keys read before the failure are not left behind.
    out.clear();
    return false;
}

// Works on the digits as a string rather than through floating point. All digits of the integer
// and fraction parts go into digits, and each fraction digit lowers exponent by one.
std::optional<std::int32_t> int32Of(std::string_view t)
{
    std::size_t p = 0;
    const bool negative = p < t.size() && t[p] == '-';
    if (negative)
        ++p;
    std::string digits;
    std::int64_t exponent = 0;
    while (p < t.size() && t[p] >= '0' && t[p] <= '9')
        digits += t[p++];
    if (p < t.size() && t[p] == '.') {
        ++p;
        while (p < t.size() && t[p] >= '0' && t[p] <= '9') {
            digits += t[p++];
            --exponent;
        }
    }
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        bool minus = false;
        if (p < t.size() && (t[p] == '+' || t[p] == '-'))
            minus = t[p++] == '-';
        std::int64_t e = 0;
        while (p < t.size() && t[p] >= '0' && t[p] <= '9') {
            if (e < 1'000'000'000) // far beyond any int32; saturates
                e = e * 10 + (t[p] - '0');
            ++p;
        }
        exponent += minus ? -e : e;
    }
    // The whole token must be consumed and at least one digit seen, so "e5" alone gives nullopt.
    if (p != t.size() || digits.empty())
        return std::nullopt;
    // All zeros, as in "-0" or "0.000", give 0.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    digits.erase(0, first);
    // Trailing zeros move into the exponent. "7.0" (digits 70, exponent -1) becomes 7 with
    // exponent 0, and "1e3" stays 1 with exponent 3. "2.5" keeps exponent -1 and so is not whole.
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // At most ten significant places keeps v below 10^10, inside int64, before the int32 range
    // check. 2147483648 has ten places, so it passes here but fails that check.
    if (exponent < 0 || std::int64_t(digits.size()) + exponent > 10)
        return std::nullopt;
    std::int64_t v = 0;
    for (char d : digits)
        v = v * 10 + (d - '0');
    for (std::int64_t i = 0; i < exponent; ++i)
        v *= 10;
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return std::int32_t(v);
}

std::string quote(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Each invalid byte is replaced on its own by U+FFFD. Valid multi-byte sequences are copied
    // whole: their first byte is at least 0xC2, so it matches none of the escape cases.
    for (std::size_t p = 0; p < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[p]);
        const std::size_t n = sequenceAt(text, p);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++p;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\b') {
            out += "\\b";
        } else if (c == '\f') {
            out += "\\f";
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out.append(text.substr(p, n));
        }
        p += n;
    }
    out += '"';
    return out;
}

} // namespace permo::record
