// The service's query decoding and UTF-8 helpers on arbitrary bytes: no crash, and what
// they promise holds (decoded keys and values are valid UTF-8 without control characters;
// encoding then decoding gives the text back).
#include "fuzz/FuzzCheck.h"
#include "QueryText.h"

#include <cstdint>
#include <string>

using namespace lzservice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char *>(data), size);

    const ParsedQuery query = parseQuery(in);
    if (query.ok()) {
        check(query.values.size() <= kMaxQueryKeys);
        for (const auto &[key, value] : query.values) {
            check(isValidUtf8(key) && isValidUtf8(value));
            check(!hasControlCharacter(key) && !hasControlCharacter(value));
            check(key == asciiLower(key));
        }
    }

    std::string decoded;
    if (percentDecode(in, decoded))
        check(decoded.size() <= in.size());

    std::string back;
    check(percentDecode(percentEncode(in), back) && back == in);
    check(fromHex(toHex(in), back) && back == in);

    if (isValidUtf8(in)) {
        check(utf8Length(in) <= in.size());
        hasControlCharacter(in);
        const std::string escaped = htmlEscape(in);
        check(escaped.find('<') == std::string::npos && escaped.find('"') == std::string::npos);
        const std::string trimmed = trimBlanks(in);
        check(trimmed.size() <= in.size());
    }
    return 0;
}
