// Raw requests that a proxy, a scanner or an attacker may send, against the real program
// on each backend: each gets one well-formed reply with the expected status and its
// connection closes, nothing it carries is filed, and the service answers on.
#include "Backends.h"
#include "ServiceProcess.h"

#include <gtest/gtest.h>

namespace {

// Everything the server sends on one connection until it closes it (or 5 s pass).
struct RawExchange {
    // The raw bytes in order: the head and body of each reply, and any further reply after it.
    std::string bytes;
    // True when the server closed the connection, false when 5 s passed without data or the
    // connection failed.
    bool closed = false;
};

// Connects from a chosen loopback source address, sends the request whole and collects everything
// until the close; when the connection fails, an empty result comes back and describe reports it
// as no reply.
RawExchange exchange(int port, const std::string &from, const std::string &request)
{
    RawExchange result;
    RawConnection connection(port, from);
    if (!connection.connected())
        return result;
    connection.send(request);
    result.bytes = connection.readUntilClosed(5000, result.closed);
    return result;
}

// "400 closed" for one well-formed reply of status 400 followed by the close; anything
// else says what was wrong.
std::string describe(const RawExchange &e)
{
    // Checks in order: a status line, a full head, a Content-Length, a body of exactly that length
    // with nothing after it, and CRLF at the end of every head line; only then does it report
    // status, close header and close.
    const std::size_t headEnd = e.bytes.find("\r\n\r\n");
    if (e.bytes.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos)
        return "no reply: " + e.bytes.substr(0, 80);
    // The head keeps the CRLF of its last line, so every line, the last one included, must end in
    // CRLF for the loop below.
    const std::string head = e.bytes.substr(0, headEnd + 2);
    std::size_t lengthAt = head.find("\r\nContent-Length: ");
    if (lengthAt == std::string::npos)
        return "no Content-Length";
    // 18 is the length of "\r\nContent-Length: "; stoul reads the digits and stops at the CR after
    // them.
    const std::size_t length = std::stoul(head.substr(lengthAt + 18));
    // Counts the bytes after the blank line, so any extra bytes, such as a second reply, make the
    // count differ from the length.
    const std::size_t rest = e.bytes.size() - headEnd - 4;
    if (rest != length)
        return "body of " + std::to_string(rest) + " bytes for a length of " + std::to_string(length)
            + (e.bytes.find("HTTP/1.1 ", 1) != std::string::npos ? " (a second reply)" : "");
    // Steps from one line start to the next; a line with no CRLF after it returns before the
    // position can wrap.
    for (std::size_t at = 0; at < head.size(); at = head.find("\r\n", at) + 2)
        if (head.find("\r\n", at) == std::string::npos)
            return "malformed head";
    // Bytes 9 to 11 are the status code after "HTTP/1.1 ", so a refusal with a close header and a
    // closed connection reads "400 says close closed".
    return e.bytes.substr(9, 3) + (head.find("\r\nConnection: close\r\n") != std::string::npos ? " says close" : "")
        + (e.closed ? " closed" : " open");
}

struct RawCase {
    const char *name;
    std::string request; // "{H}" is the service's Host, "{F}" a filing of this case's password
    // The exact string that describe must return for the case.
    std::string expected;
};

std::string filing(const std::string &password)
{
    return "/Internet.asp?ss_Title=t&ss_Addr=http%3A%2F%2Fa.cn%2F&ss_Check=" + password;
}

// Replaces every {H} and then every {F}; neither replacement contains a token, so the loops end.
// {P} is left for the test to replace.
std::string expand(std::string text, const std::string &host, const std::string &password)
{
    for (std::size_t at; (at = text.find("{H}")) != std::string::npos;)
        text.replace(at, 3, host);
    for (std::size_t at; (at = text.find("{F}")) != std::string::npos;)
        text.replace(at, 3, filing(password));
    return text;
}

std::vector<RawCase> rawCases()
{
    using namespace std::string_literals;
    // A complete filing request appended after the head: read as a second request, it would file;
    // each case that carries it must get one 400 reply and file nothing.
    const std::string smuggled = "GET {F} HTTP/1.1\r\nHost: {H}\r\n\r\n";
    // Only the first case is a valid request, and only it may file; the literals with the s suffix
    // become std::string with their embedded NUL kept, where a plain literal would end at it.
    return {
        {"WellFormedFilingIsFiled", "GET {F} HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n",
         "200 says close closed"},
        {"TwoContentLengthsSmuggleNothing",
         "GET /Find.asp HTTP/1.1\r\nHost: {H}\r\nContent-Length: 0\r\nContent-Length: 96\r\n\r\n" + smuggled,
         "400 says close closed"},
        {"ContentLengthList", "GET {F} HTTP/1.1\r\nHost: {H}\r\nContent-Length: 0, 5\r\n\r\n", "400 says close closed"},
        {"ContentLengthSigned", "GET {F} HTTP/1.1\r\nHost: {H}\r\nContent-Length: +0\r\n\r\n", "400 says close closed"},
        {"ContentLengthHex", "GET {F} HTTP/1.1\r\nHost: {H}\r\nContent-Length: 0x10\r\n\r\n", "400 says close closed"},
        {"ContentLengthHuge", "GET {F} HTTP/1.1\r\nHost: {H}\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         "413 says close closed"},
        {"ContentLengthWithTransferEncoding",
         "GET {F} HTTP/1.1\r\nHost: {H}\r\nContent-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         "400 says close closed"},
        {"UnknownTransferEncoding", "GET {F} HTTP/1.1\r\nHost: {H}\r\nTransfer-Encoding: gzip\r\n\r\n",
         "400 says close closed"},
        {"ChunkedBody", "POST {F} HTTP/1.1\r\nHost: {H}\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         "413 says close closed"},
        {"NulInTheQuery", "GET /Internet.asp?ss_Title=a\0b&ss_Addr=http%3A%2F%2Fa.cn%2F&ss_Check={P} HTTP/1.1\r\nHost: {H}\r\n\r\n"s,
         "400 says close closed"},
        {"NulInTheHost", "GET {F} HTTP/1.1\r\nHost: 127.0.0.1\0.attacker.example\r\n\r\n"s, "400 says close closed"},
        {"EncodedNulInTheQuery",
         "GET /Internet.asp?ss_Title=a%00b&ss_Addr=http%3A%2F%2Fa.cn%2F&ss_Check={P} HTTP/1.1\r\nHost: {H}\r\n"
         "Connection: close\r\n\r\n",
         "400 says close closed"},
        {"TwoHosts", "GET {F} HTTP/1.1\r\nHost: {H}\r\nHost: attacker.example\r\n\r\n", "400 says close closed"},
        {"NoHost", "GET {F} HTTP/1.1\r\nX-A: 1\r\n\r\n", "400 says close closed"},
        {"SpaceBeforeTheColon", "GET {F} HTTP/1.1\r\nHost: {H}\r\nTransfer-Encoding : chunked\r\n\r\n",
         "400 says close closed"},
        {"SpaceInAHeaderName", "GET {F} HTTP/1.1\r\nHost: {H}\r\nX Forwarded-For: 1.2.3.4\r\n\r\n",
         "400 says close closed"},
        {"FoldedHeaderLine", "GET {F} HTTP/1.1\r\nHost: {H}\r\nX-A: 1\r\n  folded\r\n\r\n", "400 says close closed"},
        {"WhitespaceLedLineAfterTheRequestLine", "GET {F} HTTP/1.1\r\n Host: {H}\r\nHost: {H}\r\n\r\n",
         "400 says close closed"},
        {"BareCrInAValue", "GET {F} HTTP/1.1\r\nHost: {H}\r\nX-A: a\rb\r\n\r\n", "400 says close closed"},
        {"BareLfLineEnds", "GET {F} HTTP/1.1\nHost: {H}\n\n", "400 says close closed"},
        {"ControlCharacterInAValue", "GET {F} HTTP/1.1\r\nHost: {H}\r\nX-A: a\x7f\r\n\r\n", "400 says close closed"},
        {"TabInTheRequestLine", "GET\t{F} HTTP/1.1\r\nHost: {H}\r\n\r\n", "400 says close closed"},
        {"TwoSpacesInTheRequestLine", "GET  {F} HTTP/1.1\r\nHost: {H}\r\n\r\n", "400 says close closed"},
        {"VersionTwo", "GET {F} HTTP/2.0\r\nHost: {H}\r\n\r\n", "505 says close closed"},
        {"TargetTooLong", "GET /Find.asp?x=" + std::string(17000, 'a') + " HTTP/1.1\r\nHost: {H}\r\n\r\n",
         "414 says close closed"},
        {"HeadersTooLarge", "GET {F} HTTP/1.1\r\nHost: {H}\r\nX-Pad: " + std::string(9000, 'a') + "\r\n\r\n",
         "431 says close closed"},
    };
}

// Builds "k0=v&k1=v&…"; queryOf(3) gives "k0=v&k1=v&k2=v".
std::string queryOf(std::size_t parameters)
{
    std::string query;
    for (std::size_t i = 0; i < parameters; ++i)
        query += (i ? "&k" : "k") + std::to_string(i) + "=v";
    return query;
}

// Refused at once, however small the request: the limits of a query.
std::vector<RawCase> queryLimitCases()
{
    // Each of these requests asks for the close itself, so the expected "says close closed" also
    // holds for a refusal.
    const std::string tail = " HTTP/1.1\r\nHost: {H}\r\nConnection: close\r\n\r\n";
    return {
        {"ManyParameters", "GET /Internet.asp?" + queryOf(460) + "&ss_Check={P}" + tail, "400 says close closed"},
        {"LongParameterName", "GET /findSubmit.asp?" + std::string(100, 'k') + "=1" + tail, "414 says close closed"},
        {"LongParameterValue", "GET /findSubmit.asp?strcheck=" + std::string(13000, 'v') + tail,
         "414 says close closed"},
    };
}

class StrictRequestTest : public testing::TestWithParam<Backend> {};

// Every TEST_P below runs once on each backend.
INSTANTIATE_TEST_SUITE_P(Backends, StrictRequestTest, kBothBackends, backendName);

TEST_P(StrictRequestTest, EachRefusedOnceAndNothingFiled)
{
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    const StorePlace place(GetParam(), dir);
    ASSERT_EQ(place.error(), "");
    // The lookup rate and burst are set to a very large value, and each case's lookup below must
    // still get 200.
    ServiceProcess service(place.location(), {"--lookup-rate", "1e9", "--lookup-burst", "1e9"});
    const int port = service.waitForPort();
    ASSERT_GT(port, 0);
    const std::string host = "127.0.0.1:" + std::to_string(port);

    std::vector<RawCase> cases = rawCases();
    for (const RawCase &c : queryLimitCases())
        cases.push_back(c);
    int address = 20;
    for (const RawCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A password of its own per case means a lookup sees only that case's filing.
        const std::string password = std::string("strict-") + c.name;
        std::string request = expand(c.request, host, password);
        // The NUL cases and the parameter-limit cases hold {P} directly in the target, so the
        // password is put in here.
        for (std::size_t at; (at = request.find("{P}")) != std::string::npos;)
            request.replace(at, 3, password);
        const std::string from = "127.0.0." + std::to_string(address++);
        EXPECT_EQ(describe(exchange(port, from, request)), c.expected);

        const HttpReply lookup = httpRequest(port, "/findSubmit.asp?strcheck=" + password, "", "GET", from);
        EXPECT_EQ(lookup.status, 200);
        const bool filed = lookup.body.find("http://a.cn/") != std::string::npos;
        // A filing must be found only when the case expects a 200 reply, and that is only the
        // well-formed case.
        EXPECT_EQ(filed, c.expected.rfind("200", 0) == 0);
    }
    EXPECT_EQ(service.stop(), 0);
}

} // namespace
