// Runs the real lzservice on a free loopback port and files and looks up favourites over HTTP.
#include "Backends.h"
#include "QueryText.h"
#include "TempDir.h"

#include "ServiceProcess.h"

#include <gtest/gtest.h>

namespace {

using lzservice::htmlEscape;
using lzservice::percentEncode;

// One favourite as it is filed, one field per ss_ parameter of the filing request.
struct Filed {
    std::string title, address, category, password, date;
};

std::string filingPath(const Filed &f)
{
    // Each value is percent-encoded so that &, #, = or ‖ inside a title, address or password stay
    // within their own parameter; sql carries a fixed value.
    return "/Internet.asp?ss_Title=" + percentEncode(f.title) + "&ss_Addr=" + percentEncode(f.address)
        + "&ss_Class=" + percentEncode(f.category) + "&ss_Check=" + percentEncode(f.password)
        + "&ss_Date=" + percentEncode(f.date) + "&sql=2006-03-30";
}

std::size_t count(const std::string &text, const std::string &piece)
{
    // Counts matches that may overlap, because the search starts again one byte after each match;
    // e.g. "aa" occurs twice in "aaa".
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// The program on each backend.
class EndToEndTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // Each test gets a fresh place: a new SQLite file, or a new database in the shared
        // cluster. A non-empty error means PostgreSQL did not start, and the test stops there.
        ASSERT_TRUE(dir.valid());
        place = StorePlace(GetParam(), dir);
        ASSERT_EQ(place.error(), "");
    }
    TempDir dir;
    StorePlace place;
};

INSTANTIATE_TEST_SUITE_P(Backends, EndToEndTest, kBothBackends, backendName);

TEST_P(EndToEndTest, FilesAndFindsThroughTheRealProgram)
{
    ServiceProcess service(place.location());
    const int port = service.waitForPort();
    // A port of 0 or less means the program never reported one.
    ASSERT_GT(port, 0);

    auto start = httpRequest(port, "/Find.asp?bs=1&sql=2006-03-30");
    EXPECT_EQ(start.status, 200);
    EXPECT_EQ(start.header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(start.header("referrer-policy"), "no-referrer");

    // The password mixes a space, &, #, ‖, = and ? so that each one must survive encoding on the
    // way in and when it is compared.
    const std::string password = "密码 & #‖=?";
    const Filed older{"新闻 & 天气 #1 ‖ 岚舟", "http://example.com/a?x=1&y=2#frag", "空", password, "2024-05-01"};
    const Filed newer{"<图>“引号”", "https://example.com/q?s=\"中文\"&t=‖", "空", password, "2024-05-02"};
    const Filed elsewhere{"别人的", "http://example.org/", "空", "别的密码", "2024-05-03"};
    // Filed as our import files them: plain GET requests on one kept-open connection,
    // with no Origin and no Sec-Fetch-Site.
    RawConnection import(port);
    // older is filed twice to check that a repeat is stored once, and elsewhere is filed under
    // another password and must stay out of this lookup.
    for (const Filed *f : {&older, &newer, &older, &elsewhere}) {
        ASSERT_TRUE(import.request(port, "GET", filingPath(*f)));
        const HttpReply reply = import.read();
        EXPECT_EQ(reply.status, 200) << f->title;
        EXPECT_EQ(reply.header("cache-control"), "no-store");
    }

    const HttpReply page = httpRequest(port, "/findSubmit.asp?strcheck=" + percentEncode(password));
    ASSERT_EQ(page.status, 200);
    const std::string &body = page.body;
    const std::size_t newerAt = body.find(htmlEscape(newer.title));
    const std::size_t olderAt = body.find(htmlEscape(older.title));
    ASSERT_NE(newerAt, std::string::npos);
    ASSERT_NE(olderAt, std::string::npos);
    // The favourite with the later date comes first in the page.
    EXPECT_LT(newerAt, olderAt);
    EXPECT_NE(body.find("href=\"" + htmlEscape(older.address) + "\""), std::string::npos);
    EXPECT_NE(body.find("href=\"" + htmlEscape(newer.address) + "\""), std::string::npos);
    EXPECT_EQ(count(body, "<tr><td>"), 2u); // the repeated filing is kept once
    EXPECT_EQ(body.find("别人的"), std::string::npos);

    // The password cut at "&" or "#" (as a browser that does not encode would send it) sees nothing.
    for (const std::string wrong : {"密码 ", "密码", "%E5%AF%86%E7%A0%81%20&%20"}) {
        // Entries that begin with '%' are already encoded and are sent as they stand; the others
        // are encoded first.
        const HttpReply other =
            httpRequest(port, "/findSubmit.asp?strcheck=" + (wrong[0] == '%' ? wrong : percentEncode(wrong)));
        EXPECT_EQ(other.status, 200);
        EXPECT_EQ(count(other.body, "<tr><td>"), 0u) << wrong;
    }

    // Bad input is refused with a page, and the program keeps answering.
    const std::string tooLongTitle(600, 'a');
    const std::string tooLongRequest(9000, 'a');
    for (const std::string &path : {"/Internet.asp?ss_Title=" + tooLongTitle + "&ss_Addr=x",
                                   "/Internet.asp?ss_Title=" + tooLongRequest + "&ss_Addr=x",
                                   std::string("/Internet.asp?ss_Title=%C0%AF&ss_Addr=x"),
                                   std::string("/findSubmit.asp?strcheck=%")}) {
        const HttpReply bad = httpRequest(port, path);
        EXPECT_EQ(bad.status, 400) << path.substr(0, 60);
        EXPECT_NE(bad.body.find("<meta charset=\"utf-8\">"), std::string::npos);
    }
    // After the bad requests, a plain start page still answers 200.
    EXPECT_EQ(httpRequest(port, "/Find.asp").status, 200);

    // stop returns the program's exit status, and 0 means it shut down normally.
    EXPECT_EQ(service.stop(), 0);
}

TEST_P(EndToEndTest, FavouritesOutliveARestart)
{
    // Filed with an empty password, so a lookup with an empty strcheck finds it.
    const Filed f{"重启以后", "http://example.com/", "空", "", "2024-05-01"};
    {
        ServiceProcess service(place.location());
        const int port = service.waitForPort();
        ASSERT_GT(port, 0);
        ASSERT_EQ(httpRequest(port, filingPath(f)).status, 200);
        EXPECT_EQ(service.stop(), 0);
    }
    // A second program on the same place must find what the first one filed, so the favourite was
    // kept in the file or database, not only in memory.
    ServiceProcess service(place.location());
    const int port = service.waitForPort();
    ASSERT_GT(port, 0);
    EXPECT_NE(httpRequest(port, "/findSubmit.asp?strcheck=").body.find("重启以后"), std::string::npos);
    EXPECT_EQ(service.stop(), 0);
}

} // namespace
