/*
 * Decodes and checks request query strings, and supplies the text helpers used around them.
 * parseQuery splits on '&' and '=', runs each piece through percentDecode, rejects it unless
 * isValidUtf8 and hasControlCharacter pass, and stores the key lowered by asciiLower; the first
 * failure ends parsing with its QueryError. nextCodePoint is the one UTF-8 decoder behind both
 * checks, and hexValue serves both percentDecode and fromHex.
 */
#include "QueryText.h"

#include <cstdint>

namespace lzservice {

namespace {

// Value of one hexadecimal digit of either case, or -1 for anything else, which callers take as a
// broken escape or broken hex text.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads one code point of valid UTF-8 at s[i]; advances i. Returns -1 for a bad sequence
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
long nextCodePoint(std::string_view s, std::size_t &i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t extra;
    long cp;
    long minimum;
    // The lead byte fixes how many continuation bytes follow and the smallest code point that
    // length may carry; anything smaller is an overlong form, e.g. C0 80 decodes to 0, below 0x80,
    // and is refused.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return -1;
    }
    // The last continuation byte sits at i + extra, so that index must be below the size; i is
    // left unmoved on every failure.
    if (i + extra >= s.size())
        return -1;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    i += extra + 1;
    return cp;
}

} // namespace

std::string ParsedQuery::value(const std::string &key) const
{
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

bool percentDecode(std::string_view in, std::string &out)
{
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must exist: for "%4" at the end, i + 2 equals the size and the piece is
            // refused.
            if (i + 2 >= in.size())
                return false;
            const int hi = hexValue(in[i + 1]);
            const int lo = hexValue(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            // Each escape gives one byte, so "%E4%B8%AD" becomes three bytes that only together
            // form a character; UTF-8 is checked later on the whole text.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        if (nextCodePoint(s, i) < 0)
            return false;
    }
    return true;
}

std::size_t utf8Length(std::string_view s)
{
    std::size_t n = 0;
    for (const char c : s) {
        // Counts every byte that is not a continuation byte (10xxxxxx), one per code point: E4 B8
        // AD counts 1.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

bool hasControlCharacter(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        // A bad sequence gives -1, which is below 0x20, so it too counts as a control character.
        const long cp = nextCodePoint(s, i);
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F))
            return true;
    }
    return false;
}

ParsedQuery parseQuery(std::string_view raw)
{
    ParsedQuery result;
    std::size_t start = 0;
    // The <= lets the piece after the last '&' be read; empty pieces, as from "&&" or a trailing
    // '&', are skipped, and an empty query gives no keys and no error.
    while (start <= raw.size()) {
        std::size_t end = raw.find('&', start);
        if (end == std::string_view::npos)
            end = raw.size();
        const std::string_view piece = raw.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;

        const std::size_t eq = piece.find('=');
        const std::string_view rawKey = piece.substr(0, eq);
        const std::string_view rawValue =
            eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);

        std::string key;
        std::string value;
        if (!percentDecode(rawKey, key) || !percentDecode(rawValue, value)) {
            result.error = QueryError::BadEscape;
            return result;
        }
        if (!isValidUtf8(key) || !isValidUtf8(value)) {
            result.error = QueryError::BadUtf8;
            return result;
        }
        if (hasControlCharacter(key) || hasControlCharacter(value)) {
            result.error = QueryError::ControlCharacter;
            return result;
        }
        // Checked before inserting, so 32 distinct keys pass and the 33rd is refused.
        if (result.values.size() >= kMaxQueryKeys) {
            result.error = QueryError::TooManyKeys;
            return result;
        }
        // Keys are compared after lowering, so "A=1&a=2" is refused as a repeated key rather than
        // one value replacing the other.
        if (!result.values.emplace(asciiLower(key), std::move(value)).second) {
            result.error = QueryError::RepeatedKey;
            return result;
        }
    }
    return result;
}

std::string trimBlanks(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    // Compared as unsigned so that bytes of multi-byte UTF-8 characters (0x80 and above) stay;
    // tabs, newlines and every other byte up to 32 go.
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return std::string(s.substr(b, e - b));
}

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Only ASCII letters change case, so equal text has equal byte length and the size test can
    // decide early.
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

std::string htmlEscape(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (const char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string percentEncode(std::string_view s)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-'
            || b == '.' || b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 0x0F];
        }
    }
    return out;
}

std::string toHex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}

bool fromHex(std::string_view text, std::string &out)
{
    out.clear();
    if (text.size() % 2 != 0)
        return false;
    out.reserve(text.size() / 2);
    // Each pair is high digit then low digit, so "aB" gives byte 0xAB; the odd-length check above
    // keeps i + 1 in range.
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

} // namespace lzservice
