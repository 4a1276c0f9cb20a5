/*
 * Table-driven googletest cases for the query-string parser, link checks, text helpers and
 * command-line options. Each parameterised suite takes its rows from a vector or testing::Values.
 * The lambda given to INSTANTIATE_TEST_SUITE_P names each generated test after the row's name, so
 * a failure shows up as, for example, Rows/ParseQueryTest.DecodesOrRefuses/Surrogate. The plain
 * TEST cases check single helpers against fixed inputs and outputs.
 */
#include "Pages.h"
#include "QueryText.h"
#include "ServerOptions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace lzservice;

namespace {

// One parseQuery row. Its name becomes the test suffix, so it must be unique and use only letters,
// digits and underscores.
struct QueryCase {
    const char *name;
    std::string raw;
    QueryError error;
    std::map<std::string, std::string> values; // checked when error is None
};

// Builds n distinct keys; n=2 gives "k0=v&k1=v&". The trailing & leaves an empty piece, which the
// EmptyPiecesSkipped row shows is ignored, so the key count is exactly n.
std::string manyKeys(int n)
{
    std::string raw;
    for (int i = 0; i < n; ++i)
        raw += "k" + std::to_string(i) + "=v&";
    return raw;
}

std::vector<QueryCase> queryCases()
{
    // Expected maps use lower-case keys because keys are read without case. Refused rows list no
    // values because none are compared for them.
    return {
        {"Plain", "a=1&b=2", QueryError::None, {{"a", "1"}, {"b", "2"}}},
        {"Chinese", "ss_Title=%E4%B8%AD%E6%96%87", QueryError::None, {{"ss_title", "中文"}}},
        {"ReservedCharactersArriveWhole", "v=%26%23%3D%E2%80%96%3F", QueryError::None, {{"v", "&#=‖?"}}},
        {"PlusAndPercent20AreBlanks", "v=a+b%20c", QueryError::None, {{"v", "a b c"}}},
        {"EncodedPlusIsPlus", "v=1%2B1", QueryError::None, {{"v", "1+1"}}},
        {"EmptyValue", "strcheck=", QueryError::None, {{"strcheck", ""}}},
        {"KeyWithoutValue", "flag", QueryError::None, {{"flag", ""}}},
        {"KeysReadWithoutCase", "SS_Check=x", QueryError::None, {{"ss_check", "x"}}},
        {"EmptyPiecesSkipped", "&&a=1&", QueryError::None, {{"a", "1"}}},
        {"RawUtf8Accepted", "v=中", QueryError::None, {{"v", "中"}}},
        {"ValueHoldsEquals", "v=a=b", QueryError::None, {{"v", "a=b"}}},
        {"EscapeCutShort", "v=%4", QueryError::BadEscape, {}},
        {"EscapeNotHex", "v=%zz", QueryError::BadEscape, {}},
        {"LonePercent", "v=%", QueryError::BadEscape, {}},
        {"InvalidByte", "v=%FF", QueryError::BadUtf8, {}},
        {"OverlongSlash", "v=%C0%AF", QueryError::BadUtf8, {}},
        {"Surrogate", "v=%ED%A0%80", QueryError::BadUtf8, {}},
        {"SequenceCutShort", "v=%E4%B8", QueryError::BadUtf8, {}},
        {"BadUtf8InKey", "%FF=1", QueryError::BadUtf8, {}},
        {"Nul", "v=a%00b", QueryError::ControlCharacter, {}},
        {"LineFeed", "v=a%0Ab", QueryError::ControlCharacter, {}},
        {"C1Control", "v=%C2%85", QueryError::ControlCharacter, {}},
        {"RepeatedKeyAnyCase", "a=1&A=2", QueryError::RepeatedKey, {}},
        {"TooManyKeys", manyKeys(static_cast<int>(kMaxQueryKeys) + 1), QueryError::TooManyKeys, {}},
    };
}

// No fixture state: each test gets its row through GetParam().
class ParseQueryTest : public testing::TestWithParam<QueryCase> {};

TEST_P(ParseQueryTest, DecodesOrRefuses)
{
    const QueryCase &c = GetParam();
    const ParsedQuery parsed = parseQuery(c.raw);
    // The error is checked on every row, but values only on rows that should parse.
    EXPECT_EQ(parsed.error, c.error);
    if (c.error == QueryError::None) {
        EXPECT_EQ(parsed.values, c.values);
    }
}

// ValuesIn copies the vector when the suite is instantiated, and the lambda returns the row name
// as the test suffix.
INSTANTIATE_TEST_SUITE_P(Rows, ParseQueryTest, testing::ValuesIn(queryCases()),
                         [](const testing::TestParamInfo<QueryCase> &info) { return info.param.name; });

// Together with the TooManyKeys row, this shows the limit is inclusive: exactly kMaxQueryKeys keys
// pass and one more is refused.
TEST(ParseQueryTest, AsManyKeysAsAllowedAreRead)
{
    EXPECT_TRUE(parseQuery(manyKeys(static_cast<int>(kMaxQueryKeys))).ok());
}

struct LinkCase {
    const char *address;
    bool linkable;
};

class LinkableAddressTest : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkableAddressTest, OnlySafeSchemesBecomeLinks)
{
    // Streaming the address makes a failing row show which input it was.
    EXPECT_EQ(isLinkableAddress(GetParam().address), GetParam().linkable) << GetParam().address;
}

// http, https, ftp and file are accepted in any case and after leading blanks. Script-carrying
// schemes, scheme-relative //, bare host names and a scheme with nothing after it are refused.
INSTANTIATE_TEST_SUITE_P(Rows, LinkableAddressTest,
                         testing::Values(LinkCase{"http://www.baidu.com/", true},
                                         LinkCase{"HTTPS://WWW.QQ.COM/", true},
                                         LinkCase{"  http://a.cn/", true},
                                         LinkCase{"ftp://ftp.a.cn/pub/", true},
                                         LinkCase{"file:///home/me/a.html", true},
                                         LinkCase{"javascript:alert(1)", false},
                                         LinkCase{" JavaScript:alert(1)", false},
                                         LinkCase{"data:text/html,<script>alert(1)</script>", false},
                                         LinkCase{"vbscript:msgbox", false},
                                         LinkCase{"//evil.example/", false},
                                         LinkCase{"www.baidu.com", false},
                                         LinkCase{"http://", false}));

TEST(TextTest, HtmlEscapeCoversMarkupAndQuotes)
{
    // <, >, &, " and ' are replaced, while multi-byte UTF-8 passes through unchanged.
    EXPECT_EQ(htmlEscape("<a href=\"x\">&'中"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;中");
}

TEST(TextTest, PercentEncodeKeepsOnlyUnreserved)
{
    // Only letters, digits and - _ . ~ are kept. Every other byte, space and + included, becomes
    // %XX in upper-case hex, so a three-byte character yields three escapes.
    EXPECT_EQ(percentEncode("中 &#=‖a-Z_.~+"), "%E4%B8%AD%20%26%23%3D%E2%80%96a-Z_.~%2B");
}

TEST(TextTest, HexadecimalBothWays)
{
    // Given an explicit length because the leading zero byte would otherwise end the literal.
    const std::string bytes("\x00\x0f\xa5\xff", 4);
    EXPECT_EQ(toHex(bytes), "000fa5ff");
    std::string back;
    // Mixed-case input is accepted, while toHex writes lower case.
    EXPECT_TRUE(fromHex("000FA5ff", back));
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(fromHex("", back));
    EXPECT_EQ(back, "");
    // Refused inputs: an odd length, non-hex characters, a leading blank and a 0x prefix.
    for (const char *bad : {"0", "0g", "zz00", " 00", "0x00"})
        EXPECT_FALSE(fromHex(bad, back)) << bad;
}

TEST(TextTest, LengthCountsCharactersNotBytes)
{
    // Two CJK characters, two ASCII letters and one three-byte symbol make five characters, though
    // more bytes.
    EXPECT_EQ(utf8Length("中文ab‖"), 5u);
}

TEST(TextTest, TrimRemovesBlanksAndControlsAtBothEnds)
{
    // Tab, CR and LF are trimmed like spaces, inner blanks stay, and an all-blank string becomes
    // empty.
    EXPECT_EQ(trimBlanks("\t a b \r\n"), "a b");
    EXPECT_EQ(trimBlanks("   "), "");
}

// database defaults to empty so that rows without --database can omit it. On rows where ok is
// false, host, port and data are never compared.
struct OptionsCase {
    const char *name;
    std::vector<std::string> args;
    bool ok;
    std::string host;
    int port;
    std::string data;
    std::string database = "";
};

class OptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsTest, ReadsTheCommandLine)
{
    const OptionsCase &c = GetParam();
    ServerOptions options;
    std::string error;
    // ASSERT stops the test on a mismatch, so the field checks below never run on a half-filled
    // options object; the parser's error text is printed with it.
    ASSERT_EQ(parseOptions(c.args, options, error), c.ok) << error;
    if (!c.ok) {
        // A refusal must always come with a reason.
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(options.host, c.host);
    EXPECT_EQ(options.port, c.port);
    EXPECT_EQ(options.dataFile, c.data);
    EXPECT_EQ(options.database, c.database);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OptionsTest,
    testing::Values(OptionsCase{"Defaults", {}, true, "127.0.0.1", 8035, ""},
                    OptionsCase{"Separate", {"--host", "0.0.0.0", "--port", "9000", "--data", "/tmp/f.db"}, true,
                                "0.0.0.0", 9000, "/tmp/f.db"},
                    OptionsCase{"Joined", {"--port=0", "--data=a.db"}, true, "127.0.0.1", 0, "a.db"},
                    OptionsCase{"PortTooBig", {"--port", "65536"}, false, "", 0, ""},
                    OptionsCase{"PortNotANumber", {"--port", "80x"}, false, "", 0, ""},
                    OptionsCase{"MissingValue", {"--data"}, false, "", 0, ""},
                    OptionsCase{"Unknown", {"--verbose"}, false, "", 0, ""},
                    OptionsCase{"Postgres", {"--database", "postgresql:///lz?host=/run/pg"}, true, "127.0.0.1", 8035,
                                "", "postgresql:///lz?host=/run/pg"},
                    OptionsCase{"PostgresShortScheme", {"--database=postgres://u@db/lz"}, true, "127.0.0.1", 8035, "",
                                "postgres://u@db/lz"},
                    OptionsCase{"DatabaseNotPostgres", {"--database", "lz.db"}, false, "", 0, ""},
                    OptionsCase{"DataAndDatabase", {"--data", "a.db", "--database", "postgresql:///lz"}, false, "", 0, ""},
                    OptionsCase{"MigrateWithoutDatabase", {"--migrate-from", "a.db"}, false, "", 0, ""},
                    OptionsCase{"MigrateWithSecretFile",
                                {"--migrate-from", "a.db", "--database", "postgresql:///lz", "--secret-file", "s"},
                                false, "", 0, ""},
                    OptionsCase{"NoConnections", {"--database-connections", "0"}, false, "", 0, ""}),
    [](const testing::TestParamInfo<OptionsCase> &info) { return info.param.name; });

} // namespace
