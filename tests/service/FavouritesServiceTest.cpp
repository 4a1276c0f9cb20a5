/*
 * Tests FavouritesService at the request level: each case builds a request target, passes it to
 * handle() with a method, and checks the Reply's status, body and headers and what reached the
 * store. ServiceOnStore opens a fresh store of the chosen backend in a temporary directory and
 * builds the service on it with a clock fixed at kToday. FavouritesServiceTest runs each case on
 * both backends, and RequestStatusTest crosses a table of request rows with both backends.
 * Requests are written with filing() and lookup(), which percent-encode every value, so the checks
 * also cover the service's own decoding.
 */
#include "Backends.h"
#include "FavouritesService.h"
#include "QueryText.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lzservice;

namespace {

// The service's clock always returns this date, so a filing without a date is stored under it, and
// filing() sends it by default.
const char *const kToday = "2024-05-01";

// Builds piece n times over, for values exactly at a limit and one past it; n of 0 gives an empty
// string.
std::string repeat(const std::string &piece, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += piece;
    return out;
}

// A filing request as the browser sends it, every value percent-encoded.
std::string filing(const std::string &title, const std::string &address, const std::string &password,
                   const std::string &date = kToday, const std::string &category = "空")
{
    // The trailing sql parameter is sent as it stands; the SqlOverLimit row shows it has a length
    // limit of its own, FieldLimits::extra.
    return "/Internet.asp?ss_Title=" + percentEncode(title) + "&ss_Addr=" + percentEncode(address)
        + "&ss_Class=" + percentEncode(category) + "&ss_Check=" + percentEncode(password)
        + "&ss_Date=" + percentEncode(date) + "&sql=2006-03-30";
}

std::string lookup(const std::string &password)
{
    // The only parameter a lookup sends is the password under strcheck.
    return "/findSubmit.asp?strcheck=" + percentEncode(password);
}

// The service on a fresh store of one backend.
class ServiceOnStore {
protected:
    // Each test gets its own directory and store, so nothing filed in one case is seen by another.
    void openService(Backend backend)
    {
        ASSERT_TRUE(dir.valid());
        const StorePlace place(backend, dir);
        ASSERT_EQ(place.error(), "");
        store = place.open();
        // The clock is a lambda that returns kToday, so the dates the service fills in do not
        // depend on when the test runs.
        service = std::make_unique<FavouritesService>(*store, [] { return std::string(kToday); });
    }

    // Members are destroyed in reverse order of declaration, so the service, built on *store, goes
    // before the store, and the store goes before its directory.
    TempDir dir;
    std::unique_ptr<FavouritesStore> store;
    std::unique_ptr<FavouritesService> service;
};

class FavouritesServiceTest : public ServiceOnStore, public testing::TestWithParam<Backend> {
protected:
    void SetUp() override { openService(GetParam()); }
};

// backendName turns each Backend into the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, FavouritesServiceTest, kBothBackends, backendName);

struct RequestCase {
    const char *name;
    std::string target;
    int status;
};

// Each row gives a request target and the status the service must answer with.
std::vector<RequestCase> requestCases()
{
    const std::string address = "http://a.cn/";
    return {
        {"StartPage", "/Find.asp?bs=1&sql=2006-03-30", 200},
        {"StartPageAnyQuery", "/Find.asp?%FF%zz&&==", 200},
        {"StartPageAnyCase", "/find.ASP", 200},
        {"RootRedirects", "/", 302},
        {"UnknownPage", "/admin.asp", 404},
        {"TitleAtLimit", filing(repeat("中", FieldLimits::title), address, "pw"), 200},
        {"TitleOverLimit", filing(repeat("中", FieldLimits::title + 1), address, "pw"), 400},
        {"AddressAtLimit", filing("t", "http://a.cn/" + repeat("x", FieldLimits::address - 12), "pw"), 200},
        {"AddressOverLimit", filing("t", "http://a.cn/" + repeat("x", FieldLimits::address - 11), "pw"), 400},
        {"ClassOverLimit", filing("t", address, "pw", kToday, repeat("类", FieldLimits::category + 1)), 400},
        {"PasswordAtLimit", filing("t", address, repeat("密", FieldLimits::password)), 200},
        {"PasswordOverLimit", filing("t", address, repeat("密", FieldLimits::password + 1)), 400},
        {"SqlOverLimit", "/Internet.asp?ss_Addr=x&sql=" + repeat("1", FieldLimits::extra + 1), 400},
        {"NoAddress", "/Internet.asp?ss_Title=t&ss_Check=pw&ss_Date=2024-05-01", 400},
        {"BlankAddress", filing("t", "   ", "pw"), 400},
        {"LeapDay", filing("t", address, "pw", "2024-02-29"), 200},
        {"NoLeapDay", filing("t", address, "pw", "2023-02-29"), 400},
        {"MonthThirteen", filing("t", address, "pw", "2024-13-01"), 400},
        {"DateWithoutDashes", filing("t", address, "pw", "20240501"), 400},
        {"DateShortForm", filing("t", address, "pw", "2024-5-1"), 400},
        {"BrokenEscape", "/Internet.asp?ss_Title=%E4%B&ss_Addr=x", 400},
        {"NotUtf8", "/Internet.asp?ss_Title=%D6%D0%CE%C4&ss_Addr=x", 400}, // GBK "中文"
        {"ControlCharacter", "/Internet.asp?ss_Title=a%0Db&ss_Addr=x", 400},
        {"RepeatedAddress", "/Internet.asp?ss_Addr=http%3A%2F%2Fa.cn%2F&ss_Addr=javascript:x", 400},
        {"LookupPasswordAtLimit", lookup(repeat("密", FieldLimits::password)), 200},
        {"LookupPasswordOverLimit", lookup(repeat("密", FieldLimits::password + 1)), 400},
        {"LookupNotUtf8", "/findSubmit.asp?strcheck=%FF", 400},
        {"LookupWithoutKey", "/findSubmit.asp", 200},
        {"SearchKnownEngine", "/search.asp?se=bing&q=%E5%B2%9A%E8%88%9F", 302},
        {"SearchUnknownEngine", "/search.asp?se=evil&q=x", 400},
        {"SearchTooLong", "/search.asp?se=baidu&q=" + repeat("a", FieldLimits::search + 1), 400},
    };
}

// Every row on both backends.
class RequestStatusTest : public ServiceOnStore,
                          public testing::TestWithParam<std::tuple<RequestCase, Backend>> {
protected:
    void SetUp() override { openService(std::get<1>(GetParam())); }
};

TEST_P(RequestStatusTest, AnswersWithStatus)
{
    const RequestCase &c = std::get<0>(GetParam());
    // Every row is sent with GET; the method checks are in OnlyGetFiles.
    const Reply reply = service->handle("GET", c.target);
    EXPECT_EQ(reply.status, c.status);
    // A 302 reply has no page to check, so the charset declaration is required only on the others.
    if (c.status != 302) {
        EXPECT_NE(reply.body.find("<meta charset=\"utf-8\">"), std::string::npos);
    }
    // A refused filing request files nothing.
    if (c.status != 200) {
        // The filing rows use the password "pw", so an empty result shows that a refused row
        // stored nothing.
        EXPECT_TRUE(store->find("pw", 10).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RequestStatusTest, testing::Combine(testing::ValuesIn(requestCases()), kBothBackends),
                         [](const testing::TestParamInfo<std::tuple<RequestCase, Backend>> &info) {
                             // The row name plus a backend suffix, for example "LeapDay_Sqlite",
                             // keeps every instantiated name unique.
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) == Backend::Sqlite ? "_Sqlite" : "_Postgres");
                         });

TEST_P(FavouritesServiceTest, OnlyGetFiles)
{
    // The filing uses the empty password, which the last check below reads back.
    const std::string request = filing("t", "http://a.cn/", "");
    for (const char *method : {"POST", "PUT", "DELETE", "HEAD", "OPTIONS"}) {
        const Reply reply = service->handle(method, request);
        EXPECT_EQ(reply.status, 405) << method;
        // Each 405 reply names the allowed methods.
        EXPECT_FALSE(reply.allow.empty()) << method;
    }
    // HEAD is accepted on the start page and the lookup page, which file nothing.
    EXPECT_EQ(service->handle("HEAD", "/Find.asp").status, 200);
    EXPECT_EQ(service->handle("HEAD", lookup("")).status, 200);
    // None of the refused methods stored the filing under the empty password.
    EXPECT_TRUE(store->find("", 10).empty());
}

TEST_P(FavouritesServiceTest, LookupPageEscapesWhatWasFiled)
{
    ASSERT_EQ(service->handle("GET", filing("<b>粗</b> & 细", "http://a.cn/?q=\"x\"&y=<1>", "pw")).status, 200);

    const Reply page = service->handle("GET", lookup("pw"));
    ASSERT_EQ(page.status, 200);
    // A lookup reply is flagged privateData, because it shows what was filed under one password.
    EXPECT_TRUE(page.privateData);
    EXPECT_NE(page.body.find("&lt;b&gt;粗&lt;/b&gt; &amp; 细"), std::string::npos);
    EXPECT_NE(page.body.find("href=\"http://a.cn/?q=&quot;x&quot;&amp;y=&lt;1&gt;\""), std::string::npos);
    EXPECT_EQ(page.body.find("<b>"), std::string::npos);
    // filing() sent its default category and kToday, and both come back as table cells of the row.
    EXPECT_NE(page.body.find("<td>空</td><td>2024-05-01</td>"), std::string::npos);
}

TEST_P(FavouritesServiceTest, ScriptAddressIsShownButNotLinked)
{
    ASSERT_EQ(service->handle("GET", filing("点我", "javascript:alert(document.cookie)", "pw")).status, 200);

    const Reply page = service->handle("GET", lookup("pw"));
    EXPECT_NE(page.body.find("javascript:alert(document.cookie)"), std::string::npos);
    // The body is lowercased first, so the check also catches "HREF=" and "JavaScript" written in
    // other cases.
    EXPECT_EQ(asciiLower(page.body).find("href=\"javascript"), std::string::npos);
    EXPECT_EQ(page.body.find("<script"), std::string::npos);
}

TEST_P(FavouritesServiceTest, NoFavouritesGivesAClearPage)
{
    service->handle("GET", filing("t", "http://a.cn/", "pw"));
    const Reply page = service->handle("GET", lookup("wrong"));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("这个加密密码下还没有收藏的网址。"), std::string::npos);
    // A wrong password gets the message and none of another password's favourites.
    EXPECT_EQ(page.body.find("http://a.cn/"), std::string::npos);
}

TEST_P(FavouritesServiceTest, BlanksAroundPasswordDoNotSeparateFilingFromLookup)
{
    // The import sends the password as typed, the lookup trimmed; both meet under one key.
    service->handle("GET", filing("t", "http://a.cn/", "  pw "));
    // The store compares passwords exactly (see the store tests), so the service must trim the
    // blanks before filing for this lookup under "pw" to succeed.
    EXPECT_EQ(store->find("pw", 10).size(), 1u);
    EXPECT_NE(service->handle("GET", lookup(" pw ")).body.find("http://a.cn/"), std::string::npos);
}

TEST_P(FavouritesServiceTest, MissingDateMeansToday)
{
    // The request has no ss_Date and no ss_Class, and it sends an empty ss_Check.
    ASSERT_EQ(service->handle("GET", "/Internet.asp?ss_Title=t&ss_Addr=http%3A%2F%2Fa.cn%2F&ss_Check=").status, 200);
    const auto found = store->find("", 10);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().date, kToday);
    // Unlike filing(), which sends its default category, a request without ss_Class is stored with
    // an empty category.
    EXPECT_EQ(found.front().category, "");
}

TEST_P(FavouritesServiceTest, FilingTwiceSaysSoAndKeepsOne)
{
    const std::string request = filing("百度", "http://www.baidu.com/", "pw");
    EXPECT_NE(service->handle("GET", request).body.find("已收藏"), std::string::npos);
    EXPECT_NE(service->handle("GET", request).body.find("这个网址已在收藏中"), std::string::npos);
    // The second filing is reported as already present, and the store keeps one entry.
    EXPECT_EQ(store->find("pw", 10).size(), 1u);
}

TEST_P(FavouritesServiceTest, HealthSaysTheDatabaseAnswers)
{
    const Reply reply = service->health();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "ok\n");
}

TEST_P(FavouritesServiceTest, SearchGoesToTheChosenEngine)
{
    Reply reply = service->handle("GET", "/search.asp?se=baidu&q=%E5%B2%9A%E8%88%9F+%26+x");
    // The query is decoded and encoded again for the engine: "+" becomes a space written as %20,
    // and %26 stays encoded so that it does not split the engine's query.
    EXPECT_EQ(reply.location, "https://www.baidu.com/s?wd=%E5%B2%9A%E8%88%9F%20%26%20x");
    reply = service->handle("GET", "/search.asp?se=sogou&q=+");
    // A query of only a blank sends the user to the engine's home page instead of a search.
    EXPECT_EQ(reply.location, "https://www.sogou.com/");
}

TEST_P(FavouritesServiceTest, StartPageOffersSearchLookupAndLinksWithoutScripts)
{
    const std::string page = service->handle("GET", "/Find.asp?bs=1&sql=2006-03-30").body;
    EXPECT_NE(page.find("<html lang=\"zh-CN\">"), std::string::npos);
    EXPECT_NE(page.find("action=\"/search.asp\""), std::string::npos);
    EXPECT_NE(page.find("action=\"/findSubmit.asp\""), std::string::npos);
    EXPECT_NE(page.find("name=\"strcheck\""), std::string::npos);
    EXPECT_NE(page.find("href=\"https://www.baidu.com/\""), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

} // namespace
