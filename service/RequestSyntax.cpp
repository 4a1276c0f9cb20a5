#include "RequestSyntax.h"

#include "QueryText.h"
#include "ServerOptions.h"

namespace lzservice {

namespace {

// tchar of RFC 9110: the characters of methods and header names.
bool isTokenChar(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(std::string_view s)
{
    if (s.empty())
        return false;
    for (const char c : s)
        if (!isTokenChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A header value's bytes: visible characters, blanks, tabs and obs-text; no control
// character (NUL, a bare CR, DEL).
bool isValueChar(unsigned char c)
{
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

// A target's bytes: visible ASCII only.
bool isTargetChar(unsigned char c)
{
    return c > 0x20 && c < 0x7f;
}

bool isDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

HeadReading refused(int status, std::string refusal, std::string message)
{
    HeadReading r;
    r.state = HeadReading::Refused;
    r.status = status;
    r.refusal = std::move(refusal);
    r.message = std::move(message);
    return r;
}

HeadReading malformed(std::string refusal)
{
    return refused(400, std::move(refusal), "请求的格式不对。");
}

// A line still arriving: a control character in it is refused now, not when its end
// comes (a CR may be the last byte so far, its LF still on the way).
bool partialLineFaulty(std::string_view partial)
{
    for (std::size_t i = 0; i < partial.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(partial[i]);
        if (c == '\r' && i + 1 == partial.size())
            return false;
        if (!isValueChar(c))
            return true;
    }
    return false;
}

HeadReading readRequestLine(std::string_view line, RequestHead &head)
{
    for (const char c : line)
        if (!isValueChar(static_cast<unsigned char>(c)) || c == '\t')
            return malformed("control character in the request line");
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return malformed("malformed request line");
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!isToken(method) || method.size() > 32)
        return malformed("malformed method");
    if (target.size() > RequestLimits::targetBytes)
        return refused(414, "target too long",
                       "网址太长（最多 " + std::to_string(RequestLimits::targetBytes) + " 字节）。");
    if (target.empty() || target.front() != '/')
        return malformed("target not a path");
    for (const char c : target)
        if (!isTargetChar(static_cast<unsigned char>(c)))
            return malformed("bad character in the target");
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' || version[5] < '0'
        || version[5] > '9' || version[7] < '0' || version[7] > '9')
        return malformed("malformed version");
    if (version[5] != '1')
        return refused(505, "HTTP version not supported", "只支持 HTTP/1.0 和 HTTP/1.1。");
    head.method = std::string(method);
    head.target = std::string(target);
    head.minorVersion = version[7] - '0';
    return {};
}

// The rules a whole head must keep: one Host, one well-formed Content-Length, no body.
HeadReading checkFraming(const RequestHead &head)
{
    std::size_t hosts = 0;
    std::size_t lengths = 0;
    std::size_t encodings = 0;
    std::string_view length;
    std::string_view encoding;
    for (const auto &[name, value] : head.headers) {
        if (equalsIgnoringCase(name, "Host"))
            ++hosts;
        else if (equalsIgnoringCase(name, "Content-Length")) {
            ++lengths;
            length = value;
        } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            ++encodings;
            encoding = value;
        }
    }
    if (hosts > 1)
        return malformed("more than one Host");
    if (hosts == 0 && head.minorVersion >= 1)
        return malformed("no Host");
    if (lengths > 1)
        return malformed("more than one Content-Length");
    if (encodings > 0 && lengths > 0)
        return malformed("Content-Length with Transfer-Encoding");
    if (encodings > 1 || (encodings == 1 && !equalsIgnoringCase(encoding, "chunked")))
        return malformed("unknown Transfer-Encoding");
    const std::string bodyRefused = "这个服务的网页不接受请求正文。";
    if (encodings == 1)
        return refused(413, "request body", bodyRefused);
    if (lengths == 1) {
        if (!isDigits(length))
            return malformed("malformed Content-Length");
        if (length.find_first_not_of('0') != std::string_view::npos)
            return refused(413, "request body", bodyRefused);
    }
    return {};
}

} // namespace

std::string RequestHead::header(std::string_view name, bool *present) const
{
    for (const auto &[key, value] : headers) {
        if (equalsIgnoringCase(key, name)) {
            if (present)
                *present = true;
            return value;
        }
    }
    if (present)
        *present = false;
    return {};
}

bool RequestHead::keepAlive() const
{
    bool closes = false;
    bool keeps = false;
    for (const auto &[key, value] : headers) {
        if (!equalsIgnoringCase(key, "Connection"))
            continue;
        std::size_t start = 0;
        while (start <= value.size()) {
            std::size_t end = value.find(',', start);
            if (end == std::string::npos)
                end = value.size();
            const std::string_view option = trimmed(std::string_view(value).substr(start, end - start));
            closes = closes || equalsIgnoringCase(option, "close");
            keeps = keeps || equalsIgnoringCase(option, "keep-alive");
            start = end + 1;
        }
    }
    return minorVersion >= 1 ? !closes : keeps && !closes;
}

HeadReading readRequestHead(std::string_view bytes)
{
    std::size_t pos = 0;
    // Empty lines before the request line are skipped, as the protocol allows (a client
    // may end a previous body with one); a few only.
    while (bytes.substr(pos, 2) == "\r\n" && pos < 16)
        pos += 2;

    HeadReading result;
    RequestHead &head = result.head;
    const std::size_t lineEnd = bytes.find('\n', pos);
    if (lineEnd == std::string_view::npos) {
        const std::string_view partial = bytes.substr(pos);
        if (partialLineFaulty(partial))
            return malformed("control character in the request line");
        if (partial.size() > RequestLimits::targetBytes + 64)
            return refused(414, "target too long",
                           "网址太长（最多 " + std::to_string(RequestLimits::targetBytes) + " 字节）。");
        return result;
    }
    if (lineEnd == pos || bytes[lineEnd - 1] != '\r')
        return malformed("line ended without CR");
    HeadReading line = readRequestLine(bytes.substr(pos, lineEnd - 1 - pos), head);
    if (line.state == HeadReading::Refused)
        return line;
    pos = lineEnd + 1;

    const std::size_t headersStart = pos;
    for (;;) {
        const std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) {
            const std::string_view partial = bytes.substr(pos);
            if (partialLineFaulty(partial))
                return malformed("control character in a header");
            if (bytes.size() - headersStart > RequestLimits::headerBytes)
                break; // refused below
            return result;
        }
        if (end == pos || bytes[end - 1] != '\r')
            return malformed("line ended without CR");
        if (end + 1 - headersStart > RequestLimits::headerBytes)
            break;
        const std::string_view field = bytes.substr(pos, end - 1 - pos);
        pos = end + 1;
        if (field.empty()) {
            const HeadReading framing = checkFraming(head);
            if (framing.state == HeadReading::Refused)
                return framing;
            result.state = HeadReading::Complete;
            result.consumed = pos;
            return result;
        }
        if (field.front() == ' ' || field.front() == '\t')
            return malformed(head.headers.empty() ? "whitespace-led line after the request line"
                                                  : "folded header line");
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos)
            return malformed("header line without a colon");
        const std::string_view name = field.substr(0, colon);
        if (!isToken(name))
            return malformed(name.find_first_of(" \t") != std::string_view::npos ? "whitespace in a header name"
                                                                                  : "malformed header name");
        const std::string_view value = field.substr(colon + 1);
        for (const char c : value)
            if (!isValueChar(static_cast<unsigned char>(c)))
                return malformed("control character in a header");
        if (head.headers.size() >= RequestLimits::headerFields)
            return refused(431, "too many header lines",
                           "请求头太多（最多 " + std::to_string(RequestLimits::headerFields) + " 行）。");
        head.headers.emplace_back(std::string(name), std::string(trimmed(value)));
    }
    return refused(431, "headers too large",
                   "请求头太大（最多 " + std::to_string(RequestLimits::headerBytes) + " 字节）。");
}

int checkQueryLimits(std::string_view target, std::string &refusal, std::string &message)
{
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos)
        return 0;
    const std::string_view query = target.substr(mark + 1);
    std::size_t parameters = 0;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view piece = query.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        if (++parameters > RequestLimits::queryParameters) {
            refusal = "too many query parameters";
            message = "参数太多（最多 " + std::to_string(RequestLimits::queryParameters) + " 个）。";
            return 400;
        }
        const std::size_t eq = piece.find('=');
        const std::size_t keyBytes = eq == std::string_view::npos ? piece.size() : eq;
        const std::size_t valueBytes = eq == std::string_view::npos ? 0 : piece.size() - eq - 1;
        if (keyBytes > RequestLimits::queryKeyBytes) {
            refusal = "query parameter name too long";
            message = "参数名太长（最多 " + std::to_string(RequestLimits::queryKeyBytes) + " 字节）。";
            return 414;
        }
        if (valueBytes > RequestLimits::queryValueBytes) {
            refusal = "query parameter value too long";
            message = "参数值太长（最多 " + std::to_string(RequestLimits::queryValueBytes) + " 字节）。";
            return 414;
        }
    }
    return 0;
}

} // namespace lzservice
