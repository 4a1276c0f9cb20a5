// The service's request guard on arbitrary bytes: the strict head reader, the query
// limits, and the host, origin and client-address rules. Besides not crashing: a head
// read whole holds no control character and one Host at most, and no prefix of an
// accepted head is refused (bytes arriving in pieces are read as the whole is).
#include "fuzz/FuzzCheck.h"
#include "QueryText.h"
#include "RequestGuard.h"
#include "RequestSyntax.h"

#include <cstdint>
#include <string>

using namespace lzservice;

namespace {

bool clean(const std::string &text)
{
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    const HeadReading reading = readRequestHead(in);
    if (reading.state == HeadReading::Refused) {
        check(reading.status >= 400 && reading.status < 600 && !reading.message.empty());
        return 0;
    }
    if (reading.state == HeadReading::Incomplete)
        return 0;

    const RequestHead &head = reading.head;
    check(reading.consumed <= in.size());
    check(readRequestHead(in.substr(0, reading.consumed - 1)).state == HeadReading::Incomplete);
    check(readRequestHead(in.substr(0, reading.consumed / 2)).state == HeadReading::Incomplete);
    check(clean(head.method) && clean(head.target) && head.target.find(' ') == std::string::npos);
    std::size_t hosts = 0;
    for (const auto &[name, value] : head.headers) {
        check(!name.empty() && clean(name) && name.find_first_of(" \t:") == std::string::npos);
        check(clean(value));
        hosts += equalsIgnoringCase(name, "host") ? 1 : 0;
    }
    check(hosts <= 1);
    head.keepAlive();

    std::string refusal;
    std::string message;
    const int status = checkQueryLimits(head.target, refusal, message);
    check(status == 0 || status == 400 || status == 414);

    const std::string host = head.header("Host");
    const std::string origin = head.header("Origin");
    hostPart(host);
    isAnsweredHost(host, {"127.0.0.1", "favourites.example"});
    isCrossSiteRequest(head.header("Sec-Fetch-Site"), origin, host, !origin.empty());
    clientAddress("127.0.0.9", head.header("X-Forwarded-For"), {"127.0.0.9"});
    return 0;
}
