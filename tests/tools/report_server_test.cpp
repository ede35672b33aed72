// The report server: posted report cards are stored and listed, safely escaped.
#include <gtest/gtest.h>

#include "clients.h"
#include "devserver/report_card.h"
#include "support/report_posts.h"

namespace miraty::test {
namespace {

// Joins count copies of one digit with commas and puts no comma at either end, so values('3', 3)
// gives "3,3,3". The default of 71 is the length of a complete list, the same total the listing
// test counts over the report groups.
std::string values(char digit, std::size_t count = 71) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += (i ? "," : "") + std::string(1, digit);
    return list;
}

TEST(ReportServer, StoresWellFormedPostsAndRefusesIncompleteOnes) {
    struct Case {
        const char* name;
        httplib::Params form;
        int status;
        bool stored;
    };
    const Case cases[] = {
        {"complete",
         {{"id1", "learner-7"}, {"kar1", values('3')}, {"grade1", "miraty"}},
         200,
         true},
        {"no learner", {{"id1", "null"}, {"kar1", values('0')}, {"grade1", "miraty"}}, 200, true},
        {"persian id", {{"id1", "سارا"}, {"kar1", values('4')}, {"grade1", "miraty"}}, 200, true},
        {"missing kar1", {{"id1", "x"}, {"grade1", "miraty"}}, 400, false},
        {"missing id1", {{"kar1", values('1')}, {"grade1", "miraty"}}, 400, false},
        {"missing grade1", {{"id1", "x"}, {"kar1", values('1')}}, 400, false},
    };
    TestServers servers;
    auto client = reportClient(servers);
    // Grows only with the stored cases while one server runs through them all, so a refused post
    // has to leave the count where it was: after the three stored posts it stays at 3.
    std::vector<ReceivedReport> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = postReportForm(*client, c.form, c.status);
        ASSERT_TRUE(res);
        if (c.stored) {
            EXPECT_EQ(res->body, "result=ok");
            // Dereferences the found entry without a check, so a case marked stored must carry all
            // three keys.
            auto field = [&](const char* key) { return c.form.find(key)->second; };
            // The time stays empty here because the test cannot know it; only the length of the
            // received one is checked.
            expected.push_back({"", field("id1"), field("kar1"), field("grade1")});
        }
        const auto got = servers.reports();
        // Stops the test on a mismatch, because back() on an empty list below would be undefined.
        ASSERT_EQ(got.size(), expected.size());
        if (c.stored) {
            EXPECT_EQ(got.back().id1, expected.back().id1);
            EXPECT_EQ(got.back().kar1, expected.back().kar1);
            EXPECT_EQ(got.back().grade1, expected.back().grade1);
            EXPECT_EQ(got.back().time.size(), 19u);  // "YYYY-MM-DD HH:MM:SS"
        }
    }
}

TEST(ReportServer, ListingGroupsValuesBySubjectAndEscapesWhatLearnersSent) {
    TestServers servers;
    auto client = reportClient(servers);
    // Values 0..4 cycling, so each position is recognisable on the page.
    std::string kar1;
    for (int i = 0; i < 71; ++i)
        kar1 += (i ? "," : "") + std::to_string(i % 5);
    // The first report pairs a complete list with markup in its other fields, so its values reach
    // the table; the second has a broken list, which is shown as it came, but escaped.
    ASSERT_TRUE(client->Post(
        "/sendkarnameh.php",
        httplib::Params{
            {"id1", "<script>alert('x')</script>&"}, {"kar1", kar1}, {"grade1", "mir\"aty"}}));
    ASSERT_TRUE(
        client->Post("/sendkarnameh.php",
                     httplib::Params{{"id1", "plain"}, {"kar1", "1,2,<b>"}, {"grade1", "miraty"}}));

    for (const char* path : {"/", "/reports"}) {
        SCOPED_TRACE(path);
        auto res = client->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        const std::string& page = res->body;
        // Searches the whole page, so the page's own markup may not use a bare script or b tag
        // either.
        EXPECT_EQ(page.find("<script>"), std::string::npos);
        EXPECT_EQ(page.find("<b>"), std::string::npos);
        EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;"),
                  std::string::npos);
        EXPECT_NE(page.find("mir&quot;aty"), std::string::npos);
        EXPECT_NE(page.find("1,2,&lt;b&gt;"), std::string::npos);  // malformed list shown raw
        // Every value sits in its group's row, named after its report value.
        std::size_t position = 0;
        // The position runs on from group to group without a reset, matching the flat order of
        // kar1: position 7 must show 7 % 5 = 2. The final count proves that the groups name
        // exactly 71 values.
        for (const devserver::ReportGroup& group : devserver::reportGroups()) {
            EXPECT_NE(page.find("<th>" + group.title + "</th>"), std::string::npos);
            for (const std::string& name : group.valueNames) {
                const std::string cell =
                    "<td title=\"" + name + "\">" + std::to_string(position % 5) + "</td>";
                EXPECT_NE(page.find(cell), std::string::npos) << cell;
                ++position;
            }
        }
        EXPECT_EQ(position, 71u);
    }
}

TEST(ReportValues, ParsesOnlyCompleteLists) {
    struct Case {
        std::string kar1;
        bool ok;
    };
    // Complete means exactly 71 single digits from 0 to 4. One item fewer or more, a comma at
    // either end, and "01" or " 1" in place of "1" are all refused, although a lenient number
    // parser would read both as 1.
    const Case cases[] = {
        {values('0'), true},
        {values('4'), true},
        {values('5'), false},
        {values('1', 70), false},
        {values('1', 72), false},
        {values('1') + ",", false},
        {"," + values('1'), false},
        {"", false},
        {values('1').replace(0, 1, "01"), false},
        {values('1').replace(0, 1, " 1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kar1);
        EXPECT_EQ(devserver::parseReportValues(c.kar1).has_value(), c.ok);
    }
}

}  // namespace
}  // namespace miraty::test
