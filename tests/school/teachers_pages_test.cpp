// The teachers' pages for a class, on both backends: means over the lessons done, every learner
// and every card reachable page by page, the roster's names and classes with filter, search and
// sort (its parameters bound, never run), and texts that could reorder or hide characters shown
// as visible codes, each id and name isolated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "class_summary.h"
#include "devserver/report_card.h"
#include "roster_file.h"
#include "service_rig.h"
#include "shown_text.h"
#include "support/processes.h"
#include "support/test_servers.h"
#include "teachers_page.h"
#include "tools/clients.h"

namespace miraty::test {
namespace {

using reportserver::RosterEntry;
using reportserver::TextKind;

// Each test of this fixture builds its own rig and client, stores cards by posting them to the
// service or by SQL straight into report_cards, and reads the teachers' pages back as HTML.
// Expectations are mostly fragments of that HTML, so a change of markup breaks them as surely as a
// wrong mean. learnersOf() turns a page into a list of ids, which lets filters and sort orders be
// compared as plain vectors. The tests at the end need no fixture: they call the text and roster
// functions directly, or run the server program as a process on a TestDatabase and then open that
// database to see what it left.
class TeachersPages : public ::testing::TestWithParam<Backend> {
  protected:
    TeachersPages() : rig_(GetParam()), client_(rig_.client()) {}

    // Returns the body even when the status is not 200. Without an answer it returns an empty
    // text, in which a check that something is absent would pass, but the test has been marked
    // failed by then.
    std::string get(const std::string& path) {
        auto res = client_->Get(path, {{"Authorization", std::string("Bearer ") + kTeacherSecret}});
        // EXPECT with a return of its own, because googletest's ASSERT macros can only be used in
        // functions that return void.
        EXPECT_TRUE(res) << path;
        if (!res)
            return "";
        EXPECT_EQ(res->status, 200) << path;
        return res->body;
    }
    // Stores count cards at once, as the database's own statement: learner ids
    // PREFIX100001, PREFIX100002, ... each with the values given.
    void storeCards(const std::string& prefix, int count, const std::string& values,
                    bool oneLearner = false) {
        // This is an SQL expression, not a value. Counting from 100001 keeps the ids equally long,
        // so their order as text is also their order as numbers: 5003 cards run from PREFIX100001
        // to PREFIX105003. The prefix goes into the statement as it is and must hold no quote.
        const std::string id = oneLearner ? "'" + prefix + "'" : "'" + prefix + "' || (100000 + i)";
        // One statement serves both databases. The recursion begins with the row 1 before it looks
        // at count, so count must be at least 1. A failed ASSERT leaves only this helper, and the
        // calling test goes on.
        ASSERT_TRUE(rig_.database().run(
            "INSERT INTO report_cards (learner_id, grade, report_values, sender) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(count) + ") SELECT " + id + ", 'miraty', '" + values +
            "', '127.0.0.1' FROM n"));
    }
    // Goes straight to the store and not through readRoster(), so a test can load names that a
    // roster file could not bring in.
    void loadRoster(const std::vector<RosterEntry>& roster) {
        std::string error;
        ASSERT_TRUE(rig_.store().replaceRoster(roster, &error)) << error;
    }
    // The learner ids of the overview's rows, in order.
    static std::vector<std::string> learnersOf(const std::string& page) {
        std::vector<std::string> ids;
        // The ids are cut out of the link's address, not the visible text, so they come without
        // bdi or mark tags and in whatever encoding the address uses. Ids of plain letters and
        // digits read the same in both. A page without rows gives an empty list.
        const std::string mark = "<a class=\"learner\" href=\"/teachers/learner?id=";
        for (std::size_t at = page.find(mark); at != std::string::npos;
             at = page.find(mark, at + 1)) {
            const std::size_t start = at + mark.size();
            ids.push_back(page.substr(start, page.find('"', start) - start));
        }
        return ids;
    }

    // Must stay above client_, which is made from it: members are built in the order of
    // declaration and destroyed in reverse, so the client goes before the rig.
    ServiceRig rig_;
    std::unique_ptr<httplib::Client> client_;
};

// Values with only these lessons done (value index to grade), the rest 0.
std::string valuesWith(const std::vector<std::pair<std::size_t, int>>& done) {
    // One value per lesson, the subjects one after another in a single flat list: {{0, 4}, {1, 1}}
    // becomes "4,1,0,0,...". An index must be below reportValueCount(), as it is used unchecked.
    std::vector<int> values(devserver::reportValueCount(), 0);
    for (const auto& [index, grade] : done)
        values[index] = grade;
    std::string list;
    for (std::size_t i = 0; i < values.size(); ++i)
        list += (i ? "," : "") + std::to_string(values[i]);
    return list;
}

// The search goes on one byte after each hit, so overlapping matches would count too. The tags
// looked for here cannot overlap themselves.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The pages write numbers in Persian digits, so expected counts are converted in the same way: 12
// becomes ۱۲.
std::string persian(std::size_t n) {
    return reportserver::persianDigits(std::to_string(n));
}

TEST_P(TeachersPages, ASubjectsMeanIsOverTheLessonsDoneWithTheirCount) {
    // The first subject's lessons begin at value index 0, which is why grades at 0 and 1 fall into
    // this subject's mean.
    const std::size_t lessons = devserver::reportGroups()[0].valueNames.size();
    // One lesson "very good" and the others not done yet: 4.0 over 1 done, not 4/lessons.
    ASSERT_EQ(rig_.post("p1", valuesWith({{0, 4}})), 200);
    // Two lessons done give (4 + 1) / 2 = 2.5. With none done, as for p3 below, there is no mean
    // and the page shows a dash, so "nothing yet" cannot be taken for a grade of zero.
    ASSERT_EQ(rig_.post("p2", valuesWith({{0, 4}, {1, 1}})), 200);
    ASSERT_EQ(rig_.post("p3", valuesWith({})), 200);
    const std::string overview = get("/teachers");
    EXPECT_NE(overview.find("۴٫۰ <span class=\"done\">(۱ از " + persian(lessons) + ")</span>"),
              std::string::npos);
    EXPECT_NE(overview.find("۲٫۵ <span class=\"done\">(۲ از " + persian(lessons) + ")</span>"),
              std::string::npos);
    EXPECT_NE(overview.find("— <span class=\"done\">(۰ از " + persian(lessons) + ")</span>"),
              std::string::npos);
    // A mean spread over undone lessons would come out this small: over 20 lessons, 4 / 20 = 0.2.
    EXPECT_EQ(overview.find("۰٫۲"), std::string::npos);
    // Sorting by the first subject: highest mean first, a learner with nothing done last.
    EXPECT_EQ(learnersOf(get("/teachers?sort=s1&order=desc")),
              (std::vector<std::string>{"p1", "p2", "p3"}));
    // Ascending order turns round only the learners who have a mean, 2.5 before 4.0. p3 stays last
    // in both directions.
    EXPECT_EQ(learnersOf(get("/teachers?sort=s1")), (std::vector<std::string>{"p2", "p1", "p3"}));
    // The learner's page says the same of the newest card.
    EXPECT_NE(get("/teachers/learner?id=p1").find("۴٫۰ <span class=\"done\">(۱ از "),
              std::string::npos);
}

TEST_P(TeachersPages, EveryLearnerAndEveryCardIsOnSomePageAndTheCountIsTrue) {
    // At 50 learners a page, 5003 fill 100 pages and leave 3 for page 101, so a total that was cut
    // off or a last page that was dropped would show.
    storeCards("p", 5003, valuesWith({{0, 3}}));
    const std::string first = get("/teachers");
    EXPECT_NE(first.find("<h1>دانش‌آموزان (۵۰۰۳)</h1>"), std::string::npos);
    EXPECT_EQ(learnersOf(first).size(), 50u);
    EXPECT_EQ(learnersOf(first).front(), "p100001");
    EXPECT_NE(first.find("صفحهٔ ۱ از ۱۰۱"), std::string::npos);
    const std::string last = get("/teachers?page=101");
    EXPECT_EQ(learnersOf(last), (std::vector<std::string>{"p105001", "p105002", "p105003"}));
    // The link names the sort key although the request gave none, so moving between pages keeps
    // one order. Its & is written as &amp; because it stands in an HTML attribute.
    EXPECT_NE(last.find("rel=\"prev\" href=\"/teachers?sort=id&amp;page=100\""), std::string::npos);
    EXPECT_EQ(last.find("rel=\"next\""), std::string::npos);
    EXPECT_EQ(learnersOf(get("/teachers?page=999999")), learnersOf(last));  // the last page
    // A page that is not a number gives the first page, while one past the end gives the last.
    // Neither is an error, as get() expects status 200.
    EXPECT_EQ(learnersOf(get("/teachers?page=x")), learnersOf(first));
    EXPECT_EQ(learnersOf(get("/teachers?sort=id&order=desc")).front(), "p105003");

    // 30 cards of one learner: the newest 24, then the 6 before them.
    storeCards("many", 30, valuesWith({}), true);
    ASSERT_EQ(rig_.post("many", valuesWith({{0, 4}})), 200);  // the 31st, the newest
    const std::size_t subjects = devserver::reportGroups().size();
    const std::string newest = get("/teachers/learner?id=many");
    // The heading counts the learner's cards over both pages, not just those on this one.
    EXPECT_NE(newest.find("(۳۱)"), std::string::npos);
    // Cards are counted by their line breaks, one per subject on each card. 31 cards at 24 a page
    // leave 31 - 24 = 7 for the second page.
    EXPECT_EQ(occurrences(newest, "<br>"), 24 * subjects);
    // Only the posted card has a grade of 4, so this cell class tells which page holds the newest
    // card. It must be here and missing from the older page.
    EXPECT_NE(newest.find("<td class=\"g4\">"), std::string::npos);
    EXPECT_NE(newest.find("صفحهٔ ۱ از ۲"), std::string::npos);
    const std::string older = get("/teachers/learner?id=many&page=2");
    EXPECT_EQ(occurrences(older, "<br>"), 7 * subjects);
    EXPECT_EQ(older.find("<td class=\"g4\">"), std::string::npos);
    EXPECT_NE(older.find("rel=\"prev\""), std::string::npos);
    EXPECT_EQ(get("/teachers/learner?id=many&page=7"), older);
}

TEST_P(TeachersPages, TheRosterGivesNamesAndClassesToFilterSearchAndSortBy) {
    // Persian and Latin names are mixed on purpose, for the search and the sort by name. p2 and p4
    // never post a card, so they can appear only through the roster, just as p9 can appear only
    // through its card.
    loadRoster({{"p1", "سارا رضایی", "پنجم ۱"},
                {"p2", "علی‌رضا کاظمی", "پنجم ۲"},
                {"p3", "Zahra Amini", "پنجم ۱"},
                {"p4", "Babak", "پنجم ۲"}});
    ASSERT_EQ(rig_.post("p1", valuesWith({{0, 2}})), 200);
    ASSERT_EQ(rig_.post("p3", valuesWith({{0, 4}})), 200);
    ASSERT_EQ(rig_.post("p9", valuesWith({{0, 1}})), 200);  // not on the roster
    const std::string all = get("/teachers");
    EXPECT_NE(all.find("(۵)"), std::string::npos);  // four on the roster and one who posted
    EXPECT_NE(all.find("<bdi>علی‌رضا کاظمی</bdi>"), std::string::npos);
    EXPECT_NE(all.find("<option value=\"پنجم ۲\">پنجم ۲</option>"), std::string::npos);
    EXPECT_NE(all.find("کارنامه‌ای نرسیده است."),
              std::string::npos);  // p2 and p4

    struct Case {
        std::string query;
        std::vector<std::string> learners;
    };
    // The queries are percent-encoded already and the lists give the order of the rows too. By
    // name, the Latin names precede the Persian ones, and p9, which has no name, comes last in
    // both directions. Descending by class turns round only the classes: p4 and p2 of the second
    // come before p3 and p1 of the first, and within each the names still ascend. By received,
    // learners without a card follow those who have one. An unknown sort key falls back to the
    // order of ids.
    const Case cases[] = {
        {"", {"p1", "p2", "p3", "p4", "p9"}},
        {"?class=%D9%BE%D9%86%D8%AC%D9%85%20%DB%B1", {"p1", "p3"}},  // پنجم ۱
        {"?q=zahra", {"p3"}},                                        // any case
        {"?q=P4", {"p4"}},
        {"?q=%D8%B1%D8%B6%D8%A7", {"p1", "p2"}},  // رضا, in two names
        {"?q=%25", {}},                           // a wildcard is only a character
        {"?sort=name", {"p4", "p3", "p1", "p2", "p9"}},
        {"?sort=name&order=desc", {"p2", "p1", "p3", "p4", "p9"}},
        {"?sort=class&order=desc", {"p4", "p2", "p3", "p1", "p9"}},  // then by name
        {"?sort=received&order=desc", {"p9", "p3", "p1", "p2", "p4"}},
        {"?sort=s1&order=desc&class=%D9%BE%D9%86%D8%AC%D9%85%20%DB%B1", {"p3", "p1"}},
        // Parameters that would be SQL if they were written into it: bound, or not a sort key.
        {"?class='%20OR%20'1'='1", {}},
        {"?q='%20OR%201=1%20--", {}},
        {"?sort=name;DROP%20TABLE%20roster", {"p1", "p2", "p3", "p4", "p9"}},
        {"?sort=1%20DESC", {"p1", "p2", "p3", "p4", "p9"}},
        // Bytes that are not UTF-8 match nothing (and are no database error).
        {"?q=%FF", {}},
        {"?class=%C0%AF", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(learnersOf(get("/teachers" + c.query)), c.learners) << c.query;

    const std::string learner = get("/teachers/learner?id=p1");
    EXPECT_NE(
        learner.find("<span id=\"name\"><bdi>سارا رضایی</bdi></span>، کلاس <bdi>پنجم ۱</bdi>"),
        std::string::npos);
    // Loading again replaces the roster whole.
    loadRoster({{"p1", "Sara", "6"}});
    // p2 and p4 were known only from the old roster and are gone. p3 and p9 remain because of
    // their cards, though neither is on the new roster.
    EXPECT_EQ(learnersOf(get("/teachers")), (std::vector<std::string>{"p1", "p3", "p9"}));
}

// A picked class shows its averages per subject, and its export has one line per learner of
// the class (by name), each lesson's grade on the newest card and the mean per subject, after
// a byte-order mark; a formula is made harmless and a comma quoted.
TEST_P(TeachersPages, AClassExportHasEveryLearnerOfTheClassWithTheNewestGrades) {
    // The names cover the cases of the file format: plain Persian, a comma that needs quoting, and
    // a text that a spreadsheet would run as a formula. p2 is in the other class and must be left
    // out of the filtered export.
    loadRoster({{"p1", "سارا رضایی", "پنجم ۱"},
                {"p2", "علی‌رضا کاظمی", "پنجم ۲"},
                {"p3", "Amini, Zahra", "پنجم ۱"},
                {"p5", "=HYPERLINK(x)", "پنجم ۱"}});
    ASSERT_EQ(rig_.post("p1", valuesWith({{0, 2}})), 200);
    ASSERT_EQ(rig_.post("p1", valuesWith({{0, 4}, {1, 3}})), 200);  // the newest counts
    ASSERT_EQ(rig_.post("p3", valuesWith({{0, 2}})), 200);
    ASSERT_EQ(rig_.post("p2", valuesWith({{0, 1}})), 200);
    // The service sets the received times, so the expected lines must take them from what was
    // stored. Indexes follow the order of posting: 1 is p1's second card and 2 is p3's.
    const auto stored = rig_.stored();
    const std::string classQuery = "?class=%D9%BE%D9%86%D8%AC%D9%85%20%DB%B1";  // پنجم ۱

    // The first subject: p1 has 3.5 on its newest card, p3 2.0, p5 nothing yet.
    const std::string page = get("/teachers" + classQuery);
    EXPECT_NE(page.find("<section id=\"class-averages\">"), std::string::npos);
    // The class mean is the mean of the learners' means: (3.5 + 2.0) / 2 = 2.75, shown as 2.8.
    // Counting lessons instead would give (4 + 3 + 2) / 3 = 3.0. p5 has no card, so it counts
    // among the 3 but not in the divisor.
    EXPECT_NE(page.find("<td>۲٫۸ <span class=\"done\">(۲ از ۳)</span></td>"), std::string::npos);
    // Without a picked class there is no averages section.
    EXPECT_EQ(get("/teachers").find("class-averages"), std::string::npos);

    // Each lesson's grade (empty when not done), then the subject's mean, subject by subject.
    auto grades = [](const std::string& list) {
        const auto values = devserver::parseReportValues(list).value();
        std::string cells;
        // Index of the current subject's first lesson in the flat list, moved on by the subject's
        // length after each round.
        std::size_t first = 0;
        for (const devserver::ReportGroup& group : devserver::reportGroups()) {
            int sum = 0, done = 0;
            for (std::size_t i = first; i < first + group.valueNames.size(); ++i) {
                // A lesson not done still writes its comma, which keeps the later grades under
                // their headings.
                cells += "," + (values[i] ? std::to_string(values[i]) : "");
                sum += values[i];
                // An undone lesson adds 0 to the sum, so it is enough to leave it out of the
                // divisor.
                done += values[i] > 0;
            }
            char mean[16] = "";
            // With nothing done the mean stays an empty cell, and there is no division by zero.
            // The export has two decimals where the pages have one: 4 and 3 give 3.50.
            if (done)
                std::snprintf(mean, sizeof mean, "%.2f", static_cast<double>(sum) / done);
            cells += std::string(",") + mean;
            first += group.valueNames.size();
        }
        return cells;
    };
    // Asked through the client and not get(), because the content type is checked as well as the
    // body.
    auto res = client_->Get("/teachers/class.csv" + classQuery,
                            {{"Authorization", std::string("Bearer ") + kTeacherSecret}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    const std::string& csv = res->body;
    const std::string header = reportserver::classCsvHeader();
    // rfind from position 0 can match only at the very start, so the byte-order mark must be the
    // file's first bytes.
    EXPECT_EQ(header.rfind("\xEF\xBB\xBF"
                           "شناسه,نام,کلاس,",
                           0),
              0u);
    const std::string empty = grades(valuesWith({}));
    // Lines are in order of name: "=" sorts before "A", and Latin before Persian. An apostrophe
    // before "=" makes a spreadsheet take the cell as text. p5 has no received time, so its class
    // is followed by an empty cell, then by the comma that begins the grades.
    EXPECT_EQ(csv, header + "p5,'=HYPERLINK(x),پنجم ۱," + empty + "\r\n" +
                       "p3,\"Amini, Zahra\",پنجم ۱," + stored[2].received +
                       grades(valuesWith({{0, 2}})) + "\r\n" + "p1,سارا رضایی,پنجم ۱," +
                       stored[1].received + grades(valuesWith({{0, 4}, {1, 3}})) + "\r\n");
    // Without a class: every learner.
    auto all = client_->Get("/teachers/class.csv",
                            {{"Authorization", std::string("Bearer ") + kTeacherSecret}});
    ASSERT_TRUE(all);
    // The header and four learners, each ending in one newline.
    EXPECT_EQ(std::count(all->body.begin(), all->body.end(), '\n'), 5);
    EXPECT_NE(all->body.find("\r\np2,"), std::string::npos);
    EXPECT_EQ(client_->Get("/teachers/class.csv")->status, 401);  // teachers only
}

TEST_P(TeachersPages, TextsThatCouldReorderOrHideCharactersAreShownAsCodes) {
    // Stored as an older service took them, before ids were checked on arrival.
    const std::string values = valuesWith({{0, 4}});
    for (const std::string& id : {std::string("\u202E2400lipup"), std::string("pupil\u200B0042"),
                                  std::string("pupil\xD1\x80"
                                              "042"),
                                  std::string("<b>x</b>")})
        ASSERT_TRUE(rig_.database().run(
            "INSERT INTO report_cards (learner_id, grade, report_values, sender) VALUES ('" + id +
            "', 'miraty', '" + values + "', '127.0.0.1')"));
    // This id differs from the second one above only by the invisible U+200B. Without the visible
    // code the two rows would look the same.
    loadRoster({{"pupil0042", "\u202Bسارا", "پنجم"}});  // as the store takes it; files refuse it
    const std::string overview = get("/teachers");
    for (const char* hidden : {"\u202E", "\u200B", "\xD1\x80", "\u202B", "<b>"})
        EXPECT_EQ(overview.find(hidden), std::string::npos) << hidden;
    EXPECT_NE(overview.find("<bdi><span class=\"mark\">U+202E</span>2400lipup</bdi>"),
              std::string::npos);
    EXPECT_NE(overview.find("<bdi>pupil<span class=\"mark\">U+200B</span>0042</bdi>"),
              std::string::npos);
    // U+0440 is a Cyrillic letter that looks like a Latin p. In an id such a letter is shown as
    // its code, while the Persian letters of a name stay as they are.
    EXPECT_NE(overview.find("<bdi>pupil<span class=\"mark\">U+0440</span>042</bdi>"),
              std::string::npos);
    EXPECT_NE(overview.find("<bdi>&lt;b&gt;x&lt;/b&gt;</bdi>"), std::string::npos);
    EXPECT_NE(overview.find("<bdi><span class=\"mark\">U+202B</span>سارا</bdi>"),
              std::string::npos);
    const std::string learner = get("/teachers/learner?id=%E2%80%AE2400lipup");
    // A title element can hold no markup, so the code stands in square brackets there and not in a
    // span.
    EXPECT_NE(learner.find("<title>[U+202E]2400lipup</title>"), std::string::npos);
    EXPECT_EQ(learner.find("\u202E"), std::string::npos);
}

// Each TEST_P above runs once per backend. The name given here becomes the end of the test's name,
// where googletest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, TeachersPages,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return backendName(info.param); });

TEST(ShownText, MarksWhatCouldReorderOrHideAndEscapesTheRest) {
    struct Case {
        const char* text;
        TextKind kind;
        const char* shown;
    };
    // Bytes that form no valid character are shown one at a time as 0x.., characters as U+.... ED
    // A0 80 would decode to U+D800, a surrogate, which UTF-8 does not allow, so it appears as
    // three bytes. F3 A0 80 81 is valid and is the single character U+E0001. The kind matters too:
    // the same Persian word passes unchanged as a Name, but as an Id each of its letters becomes a
    // code.
    const Case cases[] = {
        {"pupil0042", TextKind::Id, "pupil0042"},
        {"a<b>&\"'", TextKind::Id, "a&lt;b&gt;&amp;&quot;&#39;"},
        {"\u202E2400lipup", TextKind::Id, "<span class=\"mark\">U+202E</span>2400lipup"},
        {"p\u2066x\u2069", TextKind::Name,
         "p<span class=\"mark\">U+2066</span>x"
         "<span class=\"mark\">U+2069</span>"},
        {"a\u200Db\uFEFFc\u00ADd", TextKind::Name,
         "a<span class=\"mark\">U+200D</span>b<span class=\"mark\">U+FEFF</span>c"
         "<span class=\"mark\">U+00AD</span>d"},
        {"x\ty\r\n", TextKind::Name,
         "x<span class=\"mark\">U+0009</span>y"
         "<span class=\"mark\">U+000D</span><span class=\"mark\">"
         "U+000A</span>"},
        {"\xF3\xA0\x80\x81tag", TextKind::Name, "<span class=\"mark\">U+E0001</span>tag"},
        {"bad\xFF\xC0\xAF", TextKind::Name,
         "bad<span class=\"mark\">0xFF</span>"
         "<span class=\"mark\">0xC0</span>"
         "<span class=\"mark\">0xAF</span>"},
        {"\xED\xA0\x80", TextKind::Name,
         "<span class=\"mark\">0xED</span><span class=\"mark\">"
         "0xA0</span><span class=\"mark\">0x80</span>"},
        // Persian's half-space between two letters stays; anywhere else it is shown.
        {"علی‌رضا", TextKind::Name, "علی‌رضا"},
        {"\u200Cعلی", TextKind::Name, "<span class=\"mark\">U+200C</span>علی"},
        {"علی\u200C ", TextKind::Name, "علی<span class=\"mark\">U+200C</span> "},
        {"علی‌رضا", TextKind::Id,
         "<span class=\"mark\">U+0639</span><span class=\"mark\">U+0644"
         "</span><span class=\"mark\">U+06CC</span><span class=\"mark\">"
         "U+200C</span><span class=\"mark\">U+0631</span><span class=\""
         "mark\">U+0636</span><span class=\"mark\">U+0627</span>"},
        {"Zoë Ñ", TextKind::Name, "Zoë Ñ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportserver::shownText(c.text, c.kind), c.shown) << c.text;
    // With false as the last argument the result is plain text: codes in brackets, and "<" left
    // unescaped.
    EXPECT_EQ(reportserver::shownText("\u202Ex<", TextKind::Id, false), "[U+202E]x<");
    // The limit is in bytes, and each of these letters takes two. Three bytes hold one whole
    // letter, and the half of the second is dropped so that the result stays valid UTF-8. Four
    // bytes hold two letters.
    EXPECT_EQ(reportserver::cutToCharacters("سارا", 3), "س");
    EXPECT_EQ(reportserver::cutToCharacters("سارا", 4), "سا");
    EXPECT_EQ(reportserver::cutToCharacters("abc", 5), "abc");
}

TEST(RosterFile, TakesGoodLinesAndNamesEveryBadOne) {
    // The lines cover what a spreadsheet may write: a byte-order mark, a header, both line
    // endings, a blank line, spaces around fields, and a quoted field with a comma and doubled
    // quotes.
    std::istringstream good(
        "\xEF\xBB\xBFid,name,class\r\n"
        "pupil0042,سارا رضایی,پنجم ۱\r\n"
        "\r\n"
        "  pupil0017 , \"Reza, \"\"Ali\"\"\" ,پنجم ۲\n"
        "0012345678,علی‌رضا,۵/۲\n");
    const auto read = reportserver::readRoster(good);
    // front() is evaluated only when the check fails, and then there is a problem to show. On
    // success the empty vector is never touched.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    // The header and the blank line are no entries, so index 1 is pupil0017.
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[1].learnerId, "pupil0017");
    EXPECT_EQ(read.entries[1].name, "Reza, \"Ali\"");
    EXPECT_EQ(read.entries[2].className, "۵/۲");

    struct Case {
        std::string line;
        std::string problem;
    };
    // None of these files has a header, so the first line may already be a learner. The long id
    // and the long name are each one byte over the limit, 33 and 101. The last case has two lines,
    // and its problem names the line where the id was first used.
    const Case cases[] = {
        {"pupil1,Sara", "expected 3 fields (id,name,class), found 2"},
        {"pupil1,Sara,5,extra", "expected 3 fields (id,name,class), found 4"},
        {"pupil-1,Sara,5", "the id must be 1 to 32 ASCII letters and digits"},
        {",Sara,5", "the id must be 1 to 32 ASCII letters and digits"},
        {std::string(33, 'a') + ",Sara,5", "the id must be 1 to 32 ASCII letters and digits"},
        {"pupil\xD1\x80,Sara,5", "the id must be 1 to 32 ASCII letters and digits"},
        {"pupil1,,5", "the name is empty"},
        {"pupil1,Sara,", "the class is empty"},
        {"pupil1," + std::string(101, 'n') + ",5", "the name is longer than 100 bytes"},
        {"pupil1,\u202ESara,5",
         "the name holds a control, bidirectional or invisible character or is not UTF-8"},
        {"pupil1,Sara,5\u200B",
         "the class holds a control, bidirectional or invisible character or is not UTF-8"},
        {"pupil1,Sa\xFFra,5",
         "the name holds a control, bidirectional or invisible character or is not UTF-8"},
        {"pupil1,\"Sara,5", "a quoted field does not end on its line"},
        {"pupil1,\"Sara\"x,5", "text after a quoted field"},
        {"pupil1,Sa\"ra,5", "a quote inside a field that is not quoted"},
        {"pupil1,Sara,5\npupil1,Reza,5", "the id pupil1 is already on line 1"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.line + "\n");
        const auto bad = reportserver::readRoster(in);
        // Exactly one problem for each bad line. The text before the first ": " is the line
        // number, which is cut off before comparing.
        ASSERT_EQ(bad.problems.size(), 1u) << c.line;
        EXPECT_EQ(bad.problems[0].substr(bad.problems[0].find(": ") + 2), c.problem) << c.line;
    }
}

// The admin loads the roster with the service's command line; a bad file changes nothing and
// says which lines are wrong.
TEST(RosterFile, LoadedFromTheCommandLineOrNotAtAll) {
    for (Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        // A database of its own for each round, removed at the end of it, so neither backend sees
        // what the other's round left behind.
        TestDatabase db(backend);
        const std::string roster = db.folder() + "/roster.csv";
        writeTestFile(roster, "id,name,class\npupil1,Sara,5/1\npupil2,Reza,5/2\n");
        const ToolRun loaded =
            runTool({MIRATY_REPORT_SERVER, "--database", db.address(), "--load-roster", roster});
        EXPECT_EQ(loaded.exitCode, 0) << loaded.output;
        EXPECT_NE(loaded.output.find("roster loaded: 2 learners"), std::string::npos);

        writeTestFile(roster, "pupil3,Sara,5/1\npupil 4,Reza,5/2\npupil5,Nima\n");
        const ToolRun refused =
            runTool({MIRATY_REPORT_SERVER, "--database", db.address(), "--load-roster", roster});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.output.find(roster + ": line 2: the id must be"), std::string::npos)
            << refused.output;
        EXPECT_NE(refused.output.find(roster + ": line 3: expected 3 fields"), std::string::npos);
        EXPECT_NE(refused.output.find("the roster was not loaded"), std::string::npos);

        std::string error;
        auto store = reportserver::openReportDatabase(db.address(), &error);
        ASSERT_TRUE(store) << error;
        const auto overview = store->overview({});
        ASSERT_TRUE(overview);
        // Still the first roster. Had the good line of the refused file replaced it, the total
        // would be 1, and had it been added, 3.
        EXPECT_EQ(overview->total, 2);
        EXPECT_EQ(overview->classes, (std::vector<std::string>{"5/1", "5/2"}));
    }
}

}  // namespace
}  // namespace miraty::test
