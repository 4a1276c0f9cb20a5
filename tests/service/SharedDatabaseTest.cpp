// Several lzservice programs on one PostgreSQL database: they start together, file the
// same favourite at once, one is killed mid-filing; and the move of an SQLite data file
// into PostgreSQL.
#include "Backends.h"
#include "QueryText.h"
#include "ServiceProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {

using lzservice::percentEncode;

// Builds a filing request target from a title, address, password and date; the class parameter is
// a fixed value that is already percent-encoded, and the other values are encoded here.
std::string filing(const std::string &title, const std::string &address, const std::string &password,
                   const std::string &date = "2024-05-01")
{
    return "/Internet.asp?ss_Title=" + percentEncode(title) + "&ss_Addr=" + percentEncode(address)
        + "&ss_Class=%E7%A9%BA&ss_Check=" + percentEncode(password) + "&ss_Date=" + date;
}

// The titles of the lookup page, in the order shown.
std::vector<std::string> listedTitles(int port, const std::string &password)
{
    // Asks for the lookup page of this password on a fresh connection and keeps only the body; a
    // failed request gives an empty body and so an empty list.
    const std::string body = httpRequest(port, "/findSubmit.asp?strcheck=" + percentEncode(password)).body;
    std::vector<std::string> titles;
    // Each table row starts with "<tr><td>"; the title is the text of the row's first link, so
    // `<tr><td><a href="x">甲</a>` yields "甲". Rows keep the page's order.
    for (std::size_t at = body.find("<tr><td>"); at != std::string::npos; at = body.find("<tr><td>", at + 1)) {
        const std::size_t start = body.find('>', body.find("<a ", at)) + 1;
        titles.push_back(body.substr(start, body.find("</a>", start) - start));
    }
    return titles;
}

// Splits text at newlines into a set, so duplicate lines collapse and empty text gives an empty
// set; it pairs with the string_agg query below, which joins titles with '\n'.
std::set<std::string> lines(const std::string &text)
{
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.insert(line);
    return out;
}

// Each test gets a fresh temporary directory and a PostgreSQL store place in it; SetUp stops the
// test when either of them could not be made.
class SharedDatabaseTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.valid());
        place = StorePlace(Backend::Postgres, dir);
        ASSERT_EQ(place.error(), "");
    }
    TempDir dir;
    StorePlace place;
};

// Both instances are spawned before either is waited for, so they start on the empty database at
// the same time.
TEST_F(SharedDatabaseTest, TwoInstancesFilingTheSameFavouriteAtOnceStoreItOnce)
{
    // Started together on an empty database: one of them makes the schema and the secret.
    ServiceProcess first(place.location());
    ServiceProcess second(place.location());
    // waitForPort reads each child's stdout in turn; a 0 means that instance never printed its
    // listening line within the wait.
    const int ports[] = {first.waitForPort(), second.waitForPort()};
    ASSERT_GT(ports[0], 0);
    ASSERT_GT(ports[1], 0);

    // Each round uses a new address, so every round is a new favourite and ten rounds leave ten
    // rows.
    for (int round = 0; round < 10; ++round) {
        const std::string request = filing("同一个", "http://a.cn/" + std::to_string(round), "pw");
        std::atomic<int> added{0}, already{0};
        std::vector<std::thread> filers;
        for (int i = 0; i < 8; ++i)
            filers.emplace_back([&, i] {
                const HttpReply reply = httpRequest(ports[i % 2], request);
                if (reply.body.find("已收藏：") != std::string::npos)
                    ++added;
                else if (reply.body.find("这个网址已在收藏中") != std::string::npos)
                    ++already;
            });
        for (auto &t : filers)
            t.join();
        // Exactly one of the eight replies may report a new filing and the other seven must report
        // it as already filed; any reply that is neither shows up as a shortfall in these counts.
        EXPECT_EQ(added, 1) << "round " << round;
        EXPECT_EQ(already, 7) << "round " << round;
    }
    // One row per round shows that the concurrent filings never produced duplicates.
    EXPECT_EQ(PgCluster::query(place.location(), "SELECT COUNT(*) FROM favourites"), "10");
    // Either instance finds them all: the secret is shared.
    EXPECT_EQ(listedTitles(ports[0], "pw").size(), 10u);
    // The lookup hashes the password with the stored secret, so both instances listing all ten
    // means they use the same one.
    EXPECT_EQ(listedTitles(ports[1], "pw").size(), 10u);
    EXPECT_EQ(first.stop(), 0);
    EXPECT_EQ(second.stop(), 0);
}

// Filers with even i send to the doomed instance and those with odd i send to the survivor; every
// title whose filing returned 200 is recorded, and after the kill each of those titles must be in
// the database.
TEST_F(SharedDatabaseTest, InstanceKilledWhileFilingLosesNoAcknowledgedFilingAndTheOtherGoesOn)
{
    ServiceProcess doomed(place.location());
    ServiceProcess survivor(place.location());
    const int ports[] = {doomed.waitForPort(), survivor.waitForPort()};
    ASSERT_GT(ports[0], 0);
    ASSERT_GT(ports[1], 0);

    std::mutex mutex;
    std::set<std::string> acknowledged;
    std::atomic<int> doomedAcks{0}, survivorAcksAfterKill{0};
    std::atomic<bool> killed{false};
    // However the services behave, the filers end: a test that fails says so.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // giveUp bounds the wait for the kill, and stopFiling, 60 s later, bounds every filer even if
    // neither instance ever behaves.
    const auto stopFiling = giveUp + std::chrono::seconds(60);
    std::vector<std::thread> filers;
    for (int i = 0; i < 4; ++i)
        filers.emplace_back([&, i] {
            // Each attempt gets a title of its own ("k<thread>-<n>"), and n also advances on a
            // failed attempt, so no title is ever sent twice.
            const int target = i % 2;
            int failures = 0;
            for (int n = 0;; ++n) {
                // A filer of the doomed instance ends at its first failed reply, which after the
                // kill is the refused connection (status 0).
                if (target == 0 && failures > 0)
                    return; // the killed one answers no more
                // Survivor filers end once 100 acknowledgements have come after the kill, which
                // shows the survivor kept filing alone.
                if (target == 1 && survivorAcksAfterKill >= 100)
                    return;
                if (std::chrono::steady_clock::now() > stopFiling)
                    return;
                const std::string title = "k" + std::to_string(i) + "-" + std::to_string(n);
                const HttpReply reply = httpRequest(ports[target], filing(title, "http://a.cn/" + title, "kill"));
                if (reply.status != 200) {
                    ++failures;
                    continue;
                }
                // The lock guards the shared set; the counters are atomics, and killed is read
                // here to count only the acknowledgements that came after the kill.
                std::lock_guard<std::mutex> lock(mutex);
                acknowledged.insert(title);
                if (target == 0)
                    ++doomedAcks;
                else if (killed)
                    ++survivorAcksAfterKill;
            }
        });
    // The kill waits until the doomed instance has acknowledged 100 filings, so it lands while
    // filings are in flight.
    while (doomedAcks < 100 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int acksBeforeKill = doomedAcks;
    // SIGKILL gives the process no chance to finish or flush anything, unlike stop().
    kill(doomed.pid(), SIGKILL);
    killed = true;
    for (auto &t : filers)
        t.join();
    // The check comes after the joins because an ASSERT returns from the test, and destroying
    // std::thread objects that are still joinable would call std::terminate.
    ASSERT_GE(acksBeforeKill, 100);
    // The test reaps the child itself and then tells the wrapper, so its destructor does not kill
    // or wait for a pid that is gone.
    waitpid(doomed.pid(), nullptr, 0);
    doomed.forget();

    const std::set<std::string> stored =
        lines(PgCluster::query(place.location(), "SELECT string_agg(title, E'\\n') FROM favourites"));
    std::vector<std::string> lost;
    for (const auto &title : acknowledged) {
        if (!stored.count(title))
            lost.push_back(title);
    }
    // gtest builds the streamed message only when the check fails, so front() is read only when
    // lost is non-empty.
    EXPECT_TRUE(lost.empty()) << lost.size() << " acknowledged filings lost, first " << lost.front();
    // 200 means the 100 acknowledgements before the kill plus at least 100 from the survivor after
    // it.
    EXPECT_GE(acknowledged.size(), 200u);
    EXPECT_EQ(httpRequest(ports[1], "/healthz").status, 200);
    EXPECT_EQ(httpRequest(ports[1], "/findSubmit.asp?strcheck=kill").status, 200);
    EXPECT_EQ(survivor.stop(), 0);
}

// Dropping the database under a running instance must make the health check fail and a lookup
// answer with 500, while SIGTERM still gives a clean exit.
TEST_F(SharedDatabaseTest, HealthFailsWhenTheDatabaseGoes)
{
    ServiceProcess service(place.location());
    const int port = service.waitForPort();
    ASSERT_GT(port, 0);
    EXPECT_EQ(httpRequest(port, "/healthz").status, 200);
    PgCluster::shared().dropDatabase(place.location());
    EXPECT_EQ(httpRequest(port, "/healthz").status, 503);
    EXPECT_EQ(httpRequest(port, "/findSubmit.asp?strcheck=pw").status, 500);
    EXPECT_EQ(service.stop(), 0);
}

// Five filings go into the SQLite file; the fourth repeats the first with the same password, so
// four favourites exist and "甲" is on top again.
TEST_F(SharedDatabaseTest, MigrationMovesEveryFavouriteOnceWithItsSecret)
{
    const std::string file = dir.file("lzservice.db");
    {
        lzservice::SqliteFavouritesStore sqlite(file);
        sqlite.file({"甲", "http://a.cn/1", "空", "2024-03-01"}, "pw");
        sqlite.file({"乙", "http://a.cn/2", "空", "2024-03-01"}, "pw");
        sqlite.file({"丙", "http://a.cn/3", "空", "2024-02-01"}, "pw");
        sqlite.file({"甲", "http://a.cn/1", "空", "2024-03-01"}, "pw"); // re-filed: on top again
        sqlite.file({"别人的", "http://b.cn/", "空", "2024-03-01"}, "其他");
    }
    // An instance started on the database first made a secret of its own, but filed nothing.
    lzservice::PostgresFavouritesStore(place.location(), 1);

    // The same migration runs twice: the second run must move nothing, which shows the move does
    // not duplicate what is already there.
    const std::vector<std::string> migrate = {"--migrate-from", file, "--database", place.location()};
    const auto [status, output] = runProgram(migrate);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("moved 4 favourites"), std::string::npos) << output;
    const auto [again, againOutput] = runProgram(migrate);
    EXPECT_EQ(again, 0) << againOutput;
    EXPECT_NE(againOutput.find("moved 0 favourites"), std::string::npos) << againOutput;
    EXPECT_EQ(PgCluster::query(place.location(), "SELECT COUNT(*) FROM favourites"), "4");

    ServiceProcess service(place.location());
    const int port = service.waitForPort();
    ASSERT_GT(port, 0);
    // The order of the moved favourites is kept: 甲 (re-filed last), then 乙, then 丙.
    EXPECT_EQ(listedTitles(port, "pw"), (std::vector<std::string>{"甲", "乙", "丙"}));
    // Favourites under another password are kept apart and still found with their own password.
    EXPECT_EQ(listedTitles(port, "其他"), std::vector<std::string>{"别人的"});
    // A new filing goes on top of everything moved.
    ASSERT_EQ(httpRequest(port, filing("丁", "http://a.cn/4", "pw", "2024-03-01")).status, 200);
    // The new filing comes out above every moved favourite.
    EXPECT_EQ(listedTitles(port, "pw"), (std::vector<std::string>{"丁", "甲", "乙", "丙"}));
    EXPECT_EQ(service.stop(), 0);

    // Another data file has another secret: its hashes would not match the favourites there.
    const std::string otherFile = dir.file("other.db");
    // A second file gets a secret of its own when it is created, so its hashes differ from those
    // already in the database.
    lzservice::SqliteFavouritesStore(otherFile).file({"外来", "http://c.cn/", "空", "2024-03-01"}, "pw");
    const auto [refused, refusal] = runProgram({"--migrate-from", otherFile, "--database", place.location()});
    EXPECT_EQ(refused, 1);
    EXPECT_NE(refusal.find("already holds favourites under another secret"), std::string::npos) << refusal;
    // Five rows means the four moved ones plus 丁; the refused migration added nothing.
    EXPECT_EQ(PgCluster::query(place.location(), "SELECT COUNT(*) FROM favourites"), "5");
}

} // namespace
