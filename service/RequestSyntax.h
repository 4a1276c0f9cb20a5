// The strict reading of an HTTP/1.1 request head: bytes in, a request or the reason to
// refuse it out. What the protocol says must be refused is refused here, once, before
// anything of the request is acted on: a header a lenient reader ignores because of its
// spelling is one a proxy in front may honour (two lengths smuggle a second request).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lzservice {

struct RequestHead {
    std::string method;
    std::string target;   // as sent: path and raw query
    int minorVersion = 1; // HTTP/1.x
    std::vector<std::pair<std::string, std::string>> headers; // values without surrounding blanks

    // The value of the one header `name` (any case); empty when absent.
    std::string header(std::string_view name, bool *present = nullptr) const;
    // The connection stays open after the reply (HTTP/1.1 without "Connection: close").
    bool keepAlive() const;
};

struct HeadReading {
    enum State { Incomplete, Complete, Refused };
    State state = Incomplete;
    RequestHead head;       // Complete
    std::size_t consumed = 0; // Complete: bytes of the head, blank line included
    int status = 0;         // Refused: 400, 413, 414, 431, 501 or 505
    std::string refusal;    // Refused: the class of fault, for the log ("duplicate Content-Length")
    std::string message;    // Refused: for the error page, in Chinese
};

// Reads the request head at the start of `bytes`. Incomplete while more bytes may
// complete it; Refused as soon as the bytes seen break a rule or a limit.
HeadReading readRequestHead(std::string_view bytes);

// Checks a target's query against the named query limits before any page decodes it:
// 0 when it is within them, otherwise the status (400 or 414) with `message` set.
int checkQueryLimits(std::string_view target, std::string &refusal, std::string &message);

} // namespace lzservice
