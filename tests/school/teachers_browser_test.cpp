// The teachers' pages in headless Chromium, driven through chromedriver as a teacher uses them:
// log in, open a learner's report cards, export the CSV. Screenshots of the overview and the
// learner's page land in MIRATY_SCREENSHOT_DIR.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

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

}  // namespace
}  // namespace miraty::test
