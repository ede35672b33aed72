// The teachers' pages in headless Chromium, driven through chromedriver as a teacher uses them:
// log in, open a learner's report cards, export the CSV; pick a class, search, sort, at a
// desktop's and a phone's width, and print. Screenshots land in MIRATY_SCREENSHOT_DIR.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "devserver/report_card.h"
#include "service_rig.h"
#include "support/processes.h"
#include "teachers_page.h"
#include "tools/clients.h"

namespace miraty::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// A program found on PATH (or given by the environment variable), or "".
std::string program(const char* name, const char* variable) {
    if (const char* given = std::getenv(variable))
        return given;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return "";
}

std::string base64Decoded(const std::string& text) {
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

// One Chromium session through chromedriver's WebDriver protocol.
class Browser {
  public:
    explicit Browser(const std::string& folder)
        : folder_(folder),
          port_(freePort()),
          driver_(
              {program("chromedriver", "MIRATY_CHROMEDRIVER"), "--port=" + std::to_string(port_)},
              folder + "/chromedriver.log"),
          http_("127.0.0.1", port_) {
        http_.set_read_timeout(60);
        json args = {"--headless",
                     "--disable-gpu",
                     "--disable-quic",
                     "--no-first-run",
                     "--disable-sync",
                     "--disable-background-networking",
                     "--disable-component-update",
                     "--disable-dev-shm-usage",
                     "--window-size=1280,900",
                     "--lang=fa",
                     "--user-data-dir=" + folder + "/profile"};
        if (::geteuid() == 0)
            args.push_back("--no-sandbox");  // Chromium refuses to start as root without it
        const json capabilities = {{"capabilities",
                                    {{"alwaysMatch",
                                      {{"browserName", "chrome"},
                                       {"goog:chromeOptions",
                                        {{"binary", program("chromium", "MIRATY_CHROMIUM")},
                                         {"args", args},
                                         {"prefs",
                                          {{"download.default_directory", downloads()},
                                           {"download.prompt_for_download", false}}}}}}}}}};
        eventually([&] { return static_cast<bool>(http_.Get("/status")); });
        const json answer = call("POST", "/session", capabilities);
        session_ = answer["value"].value("sessionId", "");
        // Finding an element waits for it a while, so a page still loading after a click is
        // waited for.
        if (ok())
            command("POST", "/timeouts", {{"implicit", 10000}});
    }
    ~Browser() {
        if (!session_.empty())
            call("DELETE", "/session/" + session_, nullptr);
    }
    bool ok() const { return !session_.empty(); }
    // Where the browser saves downloads.
    std::string downloads() const { return folder_ + "/downloads"; }
    std::string log() const { return fileBytes(driver_.logPath()); }

    void go(const std::string& url) { command("POST", "/url", {{"url", url}}); }
    std::string url() { return command("GET", "/url", nullptr).get<std::string>(); }
    std::string source() { return command("GET", "/source", nullptr).get<std::string>(); }
    std::string element(const std::string& css) {
        const json found = command("POST", "/element", {{"using", "css selector"}, {"value", css}});
        return found.is_object() ? found.value(kElementKey, "") : "";
    }
    void type(const std::string& element, const std::string& text) {
        command("POST", "/element/" + element + "/value", {{"text", text}});
    }
    void click(const std::string& element) {
        command("POST", "/element/" + element + "/click", json::object());
    }
    std::string text(const std::string& element) {
        return command("GET", "/element/" + element + "/text", nullptr).get<std::string>();
    }
    // Saves a PNG of the window; its size in bytes.
    std::size_t screenshot(const std::string& path) {
        const std::string png =
            base64Decoded(command("GET", "/screenshot", nullptr).get<std::string>());
        fs::create_directories(fs::path(path).parent_path());
        writeTestFile(path, png);
        return png.size();
    }

    // Runs a script in the page; its result.
    json script(const std::string& body) {
        return command("POST", "/execute/sync", {{"script", body}, {"args", json::array()}});
    }
    // Shows the pages as a phone of this size does (a narrower window than headless
    // Chromium's own smallest).
    void phone(int width, int height, bool mobile = true) {
        command("POST", "/goog/cdp/execute",
                {{"cmd", "Emulation.setDeviceMetricsOverride"},
                 {"params",
                  {{"width", width},
                   {"height", height},
                   {"deviceScaleFactor", 1},
                   {"mobile", mobile}}}});
    }
    // Lays the page out as for printing (true) or for the screen.
    void printMedia(bool print) {
        command(
            "POST", "/goog/cdp/execute",
            {{"cmd", "Emulation.setEmulatedMedia"}, {"params", {{"media", print ? "print" : ""}}}});
    }
    // The page printed to PDF on A4 as a teacher's print dialog would, without its option to
    // print backgrounds (the page's own style must keep the colours).
    std::string printed() {
        const json pdf =
            command("POST", "/print",
                    {{"background", false}, {"page", {{"width", 21.0}, {"height", 29.7}}}});
        return pdf.is_string() ? base64Decoded(pdf.get<std::string>()) : "";
    }

  private:
    json command(const std::string& method, const std::string& path, const json& body) {
        return call(method, "/session/" + session_ + path, body)["value"];
    }
    json call(const std::string& method, const std::string& path, const json& body) {
        httplib::Result res = method == "GET" ? http_.Get(path)
                              : method == "DELETE"
                                  ? http_.Delete(path)
                                  : http_.Post(path, body.dump(), "application/json");
        if (!res)
            return json::object({{"value", nullptr}});
        json parsed = json::parse(res->body, nullptr, false);
        return parsed.is_discarded() ? json::object({{"value", nullptr}}) : parsed;
    }

    std::string folder_;
    int port_;
    ChildProcess driver_;
    httplib::Client http_;
    std::string session_;
};

TEST(TeachersPageInChromium, LogInSeeALearnersReportAndExportTheRows) {
    ServiceRig rig(Backend::Postgres);
    // Three pupils; pupil0042 sent three report cards as the term went on.
    const std::vector<std::pair<std::string, std::string>> posts = {
        {"pupil0042", cyclingValues(4)},
        {"pupil0017", cyclingValues(2)},
        {"pupil0042", cyclingValues(1)},
        {"pupil0103", cyclingValues(3)},
        {"pupil0042", cyclingValues(0)}};
    for (const auto& [id, values] : posts)
        ASSERT_EQ(rig.post(id, values), 200);

    Browser browser(rig.database().folder());
    ASSERT_TRUE(browser.ok()) << browser.log();
    browser.go(rig.address() + "/teachers");
    ASSERT_NE(browser.element("#password"), "");
    EXPECT_EQ(browser.source().find("id=\"learners\""), std::string::npos);  // nothing yet

    browser.type(browser.element("#password"), "not the secret");
    browser.click(browser.element("#login"));
    EXPECT_EQ(browser.text(browser.element(".message")), "رمز درست نیست.");
    browser.type(browser.element("#password"), kTeacherSecret);
    browser.click(browser.element("#login"));
    ASSERT_NE(browser.element("#learners"), "") << browser.source();
    EXPECT_EQ(browser.url(), rig.address() + "/teachers");
    EXPECT_GT(browser.screenshot(std::string(MIRATY_SCREENSHOT_DIR) + "/teachers-overview.png"),
              1000u);

    browser.click(browser.element("a.learner[href$='pupil0042']"));
    EXPECT_EQ(browser.text(browser.element("#learner")), "pupil0042");
    const std::string page = browser.source();
    EXPECT_NE(page.find("dir=\"rtl\""), std::string::npos);
    EXPECT_NE(page.find("(۳)"), std::string::npos);
    for (int value = 1; value <= 4; ++value)
        EXPECT_NE(page.find(reportserver::gradeWord(value)), std::string::npos) << value;
    EXPECT_GT(browser.screenshot(std::string(MIRATY_SCREENSHOT_DIR) + "/teachers-learner.png"),
              1000u);

    // The export link saves the CSV, which holds exactly the stored rows.
    browser.click(browser.element("nav a[href$='.csv']"));
    const std::string saved = browser.downloads() + "/report-cards.csv";
    ASSERT_TRUE(eventually([&] { return fs::exists(saved); })) << browser.log();
    const std::string expected = rig.exportOfStored();
    EXPECT_EQ(fileBytes(saved), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 6);

    // Logged out, the pages are closed again.
    browser.click(browser.element("nav button"));
    EXPECT_NE(browser.element("#password"), "");
    EXPECT_EQ(browser.source().find("id=\"learners\""), std::string::npos);
    browser.go(rig.address() + "/teachers/learner?id=pupil0042");
    EXPECT_NE(browser.element("#password"), "");
    EXPECT_EQ(browser.source().find("pupil0042"), std::string::npos);
}

// Sheets of a PDF (its page objects).
int sheets(const std::string& pdf) {
    int n = 0;
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
         at = pdf.find("/Type /Page", at + 1))
        n += pdf.compare(at, 12, "/Type /Pages") != 0;
    return n;
}

std::string screenshotPath(const std::string& name) {
    return std::string(MIRATY_SCREENSHOT_DIR) + "/" + name + ".png";
}

// A class's pages: a roster of three, one learner with a whole page of 24 cards.
class ClassPages : public ::testing::Test {
  protected:
    ClassPages() : rig_(Backend::Sqlite) {
        std::string error;
        const bool loaded =
            rig_.store().replaceRoster({{"pupil0042", "سارا رضایی", "پنجم ۱"},
                                        {"pupil0017", "علی‌رضا کاظمی", "پنجم ۲"},
                                        {"pupil0103", "نیما احمدی", "پنجم ۱"}},
                                       &error);
        EXPECT_TRUE(loaded) << error;
        for (int card = 0; card < 24; ++card)
            EXPECT_EQ(rig_.post("pupil0042", cyclingValues(card)), 200);
        EXPECT_EQ(rig_.post("pupil0017", cyclingValues(2)), 200);
        EXPECT_EQ(rig_.post("pupil0103", cyclingValues(3)), 200);
        for (int card = 0; card < 3; ++card)
            EXPECT_EQ(rig_.post("pupil0200", cyclingValues(card + 1)), 200);
    }
    void logIn(Browser& browser) {
        browser.go(rig_.address() + "/teachers");
        browser.type(browser.element("#password"), kTeacherSecret);
        browser.click(browser.element("#login"));
        ASSERT_NE(browser.element("#learners"), "") << browser.source();
    }
    // Clicks what leads to another page and waits until that page has loaded.
    static void follow(Browser& browser, const std::string& element) {
        const std::string before = browser.url();
        browser.click(element);
        EXPECT_TRUE(eventually([&] {
            return browser.url() != before &&
                   browser.script("return document.readyState") == "complete";
        })) << before;
    }
    // The learner ids of the overview's rows as the browser shows them.
    std::vector<std::string> shownLearners(Browser& browser) {
        const json ids = browser.script(
            "return [...document.querySelectorAll('a.learner')].map(a => a.textContent)");
        std::vector<std::string> out;
        for (const json& id : ids)
            out.push_back(id.get<std::string>());
        return out;
    }
    // The widest the page is laid out, in CSS pixels.
    static int pageWidth(Browser& browser) {
        return browser.script("return document.documentElement.scrollWidth").get<int>();
    }

    ServiceRig rig_;
};

TEST_F(ClassPages, PickAClassSearchAndSortAtADesktopsWidth) {
    Browser browser(rig_.database().folder());
    ASSERT_TRUE(browser.ok()) << browser.log();
    logIn(browser);
    EXPECT_EQ(shownLearners(browser),
              (std::vector<std::string>{"pupil0017", "pupil0042", "pupil0103", "pupil0200"}));
    EXPECT_EQ(pageWidth(browser), 1280);
    EXPECT_GT(browser.screenshot(screenshotPath("teachers-class-desktop")), 1000u);

    browser.click(browser.element("select[name=class] option[value='پنجم ۱']"));
    follow(browser, browser.element("form.filters button"));
    EXPECT_EQ(shownLearners(browser), (std::vector<std::string>{"pupil0042", "pupil0103"}));
    // The heading sorts by name; once more, the other way round (the class stays picked).
    follow(browser, browser.element("th a[href*='sort=name']"));
    EXPECT_EQ(shownLearners(browser), (std::vector<std::string>{"pupil0042", "pupil0103"}));
    follow(browser, browser.element("th a[href*='sort=name']"));
    EXPECT_EQ(shownLearners(browser), (std::vector<std::string>{"pupil0103", "pupil0042"}));
    EXPECT_NE(browser.url().find("order=desc"), std::string::npos);

    browser.click(browser.element("select[name=class] option[value='']"));
    browser.type(browser.element("input[name=q]"), "کاظمی");
    follow(browser, browser.element("form.filters button"));
    EXPECT_EQ(shownLearners(browser), (std::vector<std::string>{"pupil0017"}));
    EXPECT_EQ(browser.text(browser.element("#learners td[data-label='نام']")),
              "علی‌رضا کاظمی");
}

TEST_F(ClassPages, ReadableAtAPhonesWidth) {
    Browser browser(rig_.database().folder());
    ASSERT_TRUE(browser.ok()) << browser.log();
    browser.phone(390, 844);
    logIn(browser);
    EXPECT_EQ(pageWidth(browser), 390);
    EXPECT_EQ(shownLearners(browser).size(), 4u);
    EXPECT_GT(browser.screenshot(screenshotPath("teachers-overview-phone")), 1000u);
    // Each learner is a block of label and value lines within the width.
    const json widest = browser.script(
        "return Math.max(...[...document.querySelectorAll('#learners td')]"
        ".map(td => td.getBoundingClientRect().right))");
    EXPECT_LE(widest.get<double>(), 390);

    browser.click(browser.element("a.learner[href$='pupil0042']"));
    EXPECT_EQ(browser.text(browser.element("#learner")), "pupil0042");
    EXPECT_EQ(pageWidth(browser), 390);  // the tables of 24 cards scroll inside their box
    // Every grade word is drawn whole at a readable size, and the lesson column stays in view
    // while the cards scroll.
    const json cells = browser.script(
        "const cells = [...document.querySelectorAll('.subject td')];"
        "return {count: cells.length,"
        " smallest: Math.min(...cells.map(c => parseFloat(getComputedStyle(c).fontSize))),"
        " cut: cells.filter(c => c.scrollWidth > c.clientWidth).length}");
    EXPECT_EQ(cells["count"].get<int>(), 24 * 71);
    EXPECT_GE(cells["smallest"].get<double>(), 12.0);
    EXPECT_EQ(cells["cut"].get<int>(), 0);
    const json sticky = browser.script(
        "const box = document.querySelector('.scroll'); box.scrollLeft = -10000;"
        "const lesson = box.querySelector('tr:nth-child(2) th').getBoundingClientRect();"
        "return {box: box.scrollWidth > box.clientWidth, left: lesson.left, right: lesson.right}");
    EXPECT_TRUE(sticky["box"].get<bool>());
    EXPECT_LE(sticky["right"].get<double>(), 390);
    EXPECT_GE(sticky["left"].get<double>(), 0);
    browser.script("document.querySelector('.scroll').scrollLeft = 0");
    EXPECT_GT(browser.screenshot(screenshotPath("teachers-learner-phone")), 1000u);
}

// Printed, a learner's page fills one sheet with the grade colours and without the buttons.
TEST_F(ClassPages, PrintsOneLearnerToASheetInColourWithoutButtons) {
    Browser browser(rig_.database().folder());
    ASSERT_TRUE(browser.ok()) << browser.log();
    logIn(browser);
    for (const char* learner : {"pupil0200", "pupil0042"}) {
        browser.go(rig_.address() + "/teachers/learner?id=" + learner);
        ASSERT_NE(browser.element("#learner"), "");
        const std::string pdf = browser.printed();
        ASSERT_EQ(pdf.rfind("%PDF", 0), 0u) << learner;
        EXPECT_EQ(sheets(pdf), 1) << learner;
    }
    // An A4 sheet less its margins, in CSS pixels, as the printed page lays out.
    browser.phone(718, 1047, false);
    browser.printMedia(true);
    const json shown = browser.script(
        "const visible = s => [...document.querySelectorAll(s)]"
        ".filter(e => e.getClientRects().length > 0).length;"
        "const cell = getComputedStyle(document.querySelector('td.g4'));"
        "return {buttons: visible('button') + visible('nav') + visible('form'),"
        " colour: cell.backgroundColor, adjust: cell.printColorAdjust}");
    EXPECT_EQ(shown["buttons"].get<int>(), 0);
    EXPECT_EQ(shown["colour"].get<std::string>(), "rgb(200, 230, 201)");
    EXPECT_EQ(shown["adjust"].get<std::string>(), "exact");
    EXPECT_GT(browser.screenshot(screenshotPath("teachers-learner-print")), 1000u);

    // The overview prints its rows whole, across the sheet, without the filters and the pager.
    browser.go(rig_.address() + "/teachers");
    const json table = browser.script(
        "const t = document.querySelector('#learners').getBoundingClientRect();"
        "return {width: t.width, page: document.documentElement.clientWidth}");
    EXPECT_GT(table["width"].get<double>(), table["page"].get<double>() / 2);  // not in a column
    EXPECT_LE(table["width"].get<double>(), table["page"].get<double>());
    EXPECT_GT(browser.screenshot(screenshotPath("teachers-overview-print")), 1000u);
    EXPECT_EQ(browser
                  .script("return [...document.querySelectorAll('form, nav, button')]"
                          ".filter(e => e.getClientRects().length > 0).length")
                  .get<int>(),
              0);
}

// The class's averages per subject as the class view should show them: the mean of each
// learner's subject mean on the newest card ("۳٫۲ (۲ از ۲)").
std::vector<std::string> expectedAverages(const std::vector<std::string>& newestValues) {
    std::vector<std::string> out;
    std::size_t first = 0;
    for (const devserver::ReportGroup& group : devserver::reportGroups()) {
        double sum = 0;
        int learners = 0;
        for (const std::string& list : newestValues) {
            const auto values = devserver::parseReportValues(list).value();
            const auto result = reportserver::subjectResult(values, first, group.valueNames.size());
            if (result.done) {
                sum += result.mean;
                ++learners;
            }
        }
        char mean[16];
        std::snprintf(mean, sizeof mean, "%.1f", learners ? sum / learners : 0);
        std::string text = reportserver::persianDigits(mean);
        text.replace(text.find('.'), 1, "٫");
        out.push_back(text + " (" + reportserver::persianDigits(std::to_string(learners)) + " از " +
                      reportserver::persianDigits(std::to_string(newestValues.size())) + ")");
        first += group.valueNames.size();
    }
    return out;
}

// At a desktop's width: a learner's newest cards stand beside the lessons without scrolling,
// long lists have first, last and a page jump, the chart has labelled axes, and a class shows
// its averages per subject and exports its learners for a spreadsheet.
TEST_F(ClassPages, NewestCardsInViewPageJumpClassAveragesAndExportAtADesktopsWidth) {
    for (int card = 24; card < 54; ++card)  // 54 cards: three pages
        ASSERT_EQ(rig_.post("pupil0042", cyclingValues(card)), 200);
    Browser browser(rig_.database().folder());
    ASSERT_TRUE(browser.ok()) << browser.log();
    logIn(browser);
    browser.go(rig_.address() + "/teachers/learner?id=pupil0042");
    ASSERT_NE(browser.element("#learner"), "");
    const json columns = browser.script(
        "const heads = [...document.querySelector('.subject tr').querySelectorAll('th')];"
        "const r = e => e.getBoundingClientRect();"
        "return {count: heads.length, lesson: r(heads[0]).left, newest: r(heads[1]).left,"
        " newestRight: r(heads[1]).right, newestText: heads[1].textContent,"
        " view: document.documentElement.clientWidth}");
    EXPECT_EQ(columns["count"].get<int>(), 25);
    EXPECT_GE(columns["newest"].get<double>(), 0);
    EXPECT_LE(columns["newestRight"].get<double>(), columns["view"].get<double>());
    EXPECT_LT(columns["newest"].get<double>(), columns["lesson"].get<double>());  // right to left
    const auto newest = rig_.stored().back();
    EXPECT_EQ(columns["newestText"].get<std::string>(),
              reportserver::shownTimeText(newest.received, ""));
    EXPECT_LE(pageWidth(browser), columns["view"].get<int>());  // the tables scroll in their box
    // The chart's axes: the grades 1 to 4 and the cards, labelled in Persian digits.
    const json axes = browser.script(
        "return [...document.querySelector('svg.chart').querySelectorAll('text')]"
        ".map(t => t.textContent)");
    for (const char* label :
         {"۱", "۲", "۳", "۴", "نمره",
          "کارنامه‌ها (۲۴، تازه‌تر → قدیمی‌تر)"})
        EXPECT_NE(std::find(axes.begin(), axes.end(), label), axes.end()) << label << axes.dump();
    EXPECT_GT(browser.screenshot(screenshotPath("teachers-learner-newest")), 1000u);

    // The pager: first and last, and a jump to any page.
    EXPECT_EQ(browser.element("a.first"), "");
    follow(browser, browser.element("a.last"));
    EXPECT_NE(browser.url().find("page=3"), std::string::npos);
    EXPECT_NE(browser.text(browser.element(".pager")).find("صفحهٔ ۳ از ۳"), std::string::npos);
    browser.script("document.querySelector('.pager input[name=page]').value = '2'");
    follow(browser, browser.element(".pager form button"));
    EXPECT_NE(browser.text(browser.element(".pager")).find("صفحهٔ ۲ از ۳"), std::string::npos);
    EXPECT_EQ(browser.text(browser.element("#learner")), "pupil0042");
    follow(browser, browser.element("a.first"));
    EXPECT_NE(browser.text(browser.element(".pager")).find("صفحهٔ ۱ از ۳"), std::string::npos);

    // A class: its averages per subject, then its export.
    browser.go(rig_.address() + "/teachers?class=" + "%D9%BE%D9%86%D8%AC%D9%85%20%DB%B1");
    ASSERT_NE(browser.element("#class-averages"), "") << browser.source();
    const json shown = browser.script(
        "return [...document.querySelectorAll('#class-averages td')].map(td => td.textContent)");
    std::vector<std::string> averages;
    for (const json& cell : shown)
        averages.push_back(cell.get<std::string>());
    EXPECT_EQ(averages, expectedAverages({cyclingValues(53), cyclingValues(3)}));
    EXPECT_EQ(pageWidth(browser), 1280);
    EXPECT_GT(browser.screenshot(screenshotPath("teachers-class-averages")), 1000u);
    browser.click(browser.element("#class-export"));
    const std::string saved = browser.downloads() + "/class.csv";
    ASSERT_TRUE(eventually([&] { return fs::exists(saved) && fileBytes(saved).size() > 0; }))
        << browser.log();
    const std::string csv = fileBytes(saved);
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF"
                        "شناسه,نام,کلاس,",
                        0),
              0u)
        << csv.substr(0, 80);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);  // the header and two learners
    EXPECT_NE(csv.find("\r\npupil0042,سارا رضایی,پنجم ۱,"), std::string::npos);
    EXPECT_NE(csv.find("\r\npupil0103,نیما احمدی,پنجم ۱,"), std::string::npos);
    EXPECT_EQ(csv.find("pupil0017"), std::string::npos);
}

// At a phone's width and printed, the new parts stay within the page: the class averages
// scroll in their box, and the chart prints on the learner's one sheet.
TEST_F(ClassPages, ClassAveragesAtAPhonesWidthAndTheChartPrinted) {
    Browser browser(rig_.database().folder());
    ASSERT_TRUE(browser.ok()) << browser.log();
    browser.phone(390, 844);
    logIn(browser);
    browser.go(rig_.address() + "/teachers?class=" + "%D9%BE%D9%86%D8%AC%D9%85%20%DB%B1");
    ASSERT_NE(browser.element("#class-averages"), "") << browser.source();
    EXPECT_EQ(pageWidth(browser), 390);
    EXPECT_GT(browser.screenshot(screenshotPath("teachers-class-averages-phone")), 1000u);

    browser.phone(1280, 900, false);
    browser.go(rig_.address() + "/teachers/learner?id=pupil0042");
    ASSERT_NE(browser.element("#learner"), "");
    EXPECT_EQ(sheets(browser.printed()), 1);
    browser.phone(718, 1047, false);
    browser.printMedia(true);
    const json charts = browser.script(
        "const c = [...document.querySelectorAll('svg.chart')];"
        "return {count: c.length, shown: c.filter(e => e.getClientRects().length > 0 &&"
        " e.getBoundingClientRect().width > 50).length}");
    EXPECT_EQ(charts["shown"].get<int>(), charts["count"].get<int>());
    EXPECT_GT(charts["count"].get<int>(), 0);
    EXPECT_GT(browser.screenshot(screenshotPath("teachers-learner-print-chart")), 1000u);
}

}  // namespace
}  // namespace miraty::test
