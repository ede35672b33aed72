/*
 * Builds a complete App over temporary storage and test servers, then lets a test drive it and
 * look at the result. The constructors settle directories, servers and the trace sink once, and
 * makeApp() turns them and the current network into an App. restart() repeats only that last step,
 * so storage and recorded trace carry over. Waiting alternates real events with single frames of
 * virtual time until a predicate holds.
 */
#include "app_fixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThreadPool>
#include <filesystem>

#include "installed_packs.h"
#include "platform/files.h"
#include "platform/qt/movie_displays/movie_runtime.h"
#include "platform/trace.h"
#include "shell/shared_packs.h"
#include "stage_driver.h"

namespace miraty::test {

namespace fs = std::filesystem;

namespace {

constexpr int kFrameMs = 1000 / platform::kDisplayRate;

AppFixture::Options optionsFor(AppFixture::Network network, std::string contentDir) {
    AppFixture::Options options;
    options.network = network;
    options.contentDir = std::move(contentDir);
    return options;
}

}  // namespace

AppFixture::AppFixture() : AppFixture(Options{}) {}

AppFixture::AppFixture(Network network, std::string contentDir)
    : AppFixture(optionsFor(network, std::move(contentDir))) {}

// The order matters: the sink is in place before makeApp() so that lines traced while the App is
// built are recorded, and servers_ is settled because deploymentFor() reads it.
AppFixture::AppFixture(Options options) : options_(std::move(options)) {
    ensureGuiApplication();  // the app's runtime prepares the Qt environment itself
    tempRoot_ = makeTemporaryDir("miraty-app");
    dirs_.install = MIRATY_SHARE_DIR;
    if (options_.storageDir.empty()) {
        dirs_.appStorage = tempRoot_ + "/storage";
        fs::create_directories(dirs_.appStorage);
    } else {
        dirs_.appStorage = options_.storageDir;
    }
    dirs_.removableRoots = {tempRoot_ + "/sd1/", tempRoot_ + "/sd2/"};
    servers_ = options_.servers;
    if (!servers_ && options_.network != Network::None && !options_.deployment) {
        TestServers::Options o;
        o.contentDir = options_.contentDir;
        ownServers_ = std::make_unique<TestServers>(o);
        servers_ = ownServers_.get();
    }
    // The sink holds its own share of the record rather than this. Each call adds one line and one
    // tag, which keeps equal indexes in the two vectors paired.
    setTraceSink([trace = trace_](std::string_view tag, std::string_view line) {
        trace->lines.emplace_back(line);
        trace->tags.emplace_back(tag);
    });
    network_ = options_.network;
    makeApp();
}

// The App goes first, while its servers and storage still exist and the sink still records what it
// traces on the way out. The error_code overload keeps a failed removal from throwing out of the
// destructor.
AppFixture::~AppFixture() {
    app_.reset();
    setTraceSink(nullptr);
    ownServers_.reset();
    std::error_code ec;
    fs::remove_all(tempRoot_, ec);
}

catalogue::Deployment AppFixture::deploymentFor(Network network) const {
    // A deployment from the options wins over servers_, and reportServer is then not applied.
    if (options_.deployment)
        return network == Network::None ? catalogue::Deployment{} : *options_.deployment;
    switch (network) {
        case Network::Servers:
        // Both cases give the same addresses; the refusal comes from makeApp() closing the port of
        // the fixture's own servers.
        case Network::Unreachable: {
            catalogue::Deployment d = servers_->deployment();
            if (!options_.reportServer.empty())
                d.reportServer = options_.reportServer;
            return d;
        }
        case Network::None:
            break;
    }
    return catalogue::Deployment{};
}

void AppFixture::makeApp() {
    app::AppOptions o;
    o.dirs = dirs_;
    o.deployment = deploymentFor(network_);
    // Set on each build, to false as well as true, so a restart as Servers opens a port that an
    // Unreachable run closed.
    if (ownServers_)
        ownServers_->setUnreachable(network_ == Network::Unreachable);
    o.manualClock = true;
    o.packLimits = options_.packLimits;
    o.movieHostProgram = MIRATY_APP;
    o.speechEngine = options_.speechEngine;
    if (options_.largeText)
        o.deployment->largeText = true;
    if (options_.speech)
        o.deployment->speech = true;
    app_ = std::make_unique<app::App>(std::move(o));
    // The app never waits for a movie's host; the tests wait after each display update, so
    // that each ends where it would with the movie played in the app itself.
    loop().setUpdateObserver([this](std::int64_t, std::int64_t) {
        if (!waitForMovieHosts_)
            return;
        if (auto* movies = dynamic_cast<platform::qt::QtMovieRuntime*>(&app_->runtime().movies()))
            movies->waitForHosts();
    });
    system().setExitAction([] {});
    if (options_.refusePermission)
        system().refusePermission("denied");
    started_ = false;
}

void AppFixture::restart(Network network) {
    // Without this reset the assignment in makeApp() would construct the new App before destroying
    // the old one, with both on the same storage.
    app_.reset();
    network_ = network;
    makeApp();
}

platform::qt::QtStage& AppFixture::stage() {
    return app_->runtime().stage();
}
platform::qt::QtEventLoop& AppFixture::loop() {
    return app_->runtime().loop();
}
platform::qt::QtNetwork& AppFixture::network() {
    return app_->runtime().network();
}
platform::qt::QtSystem& AppFixture::system() {
    return app_->runtime().system();
}

void AppFixture::start() {
    if (started_)
        return;
    started_ = true;
    app_->start();
}

// --- time ---

bool AppFixture::realWorkPending() {
    return network().requestsInFlight() > 0 || loop().backgroundJobs() > 0 ||
           QThreadPool::globalInstance()->activeThreadCount() > 0;
}

// realTimeoutMs is measured on a real clock, however much virtual time the turns add. On timeout
// pred gets one last check.
bool AppFixture::waitUntil(const std::function<bool()>& pred, int realTimeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > realTimeoutMs)
            return pred();
        // Real replies first (waiting for them only while some are on their way), then one
        // display update of virtual time.
        if (realWorkPending())
            waitForRealEvents(2);
        loop().processEvents();
        // Checked before the advance, so a condition met by a reply leaves the clock where it was.
        if (pred())
            break;
        loop().advance(kFrameMs);
    }
    return true;
}

bool AppFixture::runUntilLabel(const std::string& wanted, int realTimeoutMs) {
    start();
    // An exit also ends the wait, since the label might never come; the answer is then false even
    // if the label matches.
    waitUntil([&] { return label() == wanted || exited(); }, realTimeoutMs);
    return label() == wanted && !exited();
}

bool AppFixture::show(const std::string& wanted) {
    if (label() == "loader")
        backKey();  // leaves the player the usual way
    // The label is read again, so if the back key led to maina its carousel is taken down too.
    if (label() == "maina")
        app_->mainMenu().takeDownCarousel();
    app_->navigation().tarnsationfxto(wanted);
    processEvents();
    return label() == wanted;
}

// --- observations ---

std::string AppFixture::storagePath(const std::string& relative) const {
    return dirs_.appStorage + "/" + relative;
}

void AppFixture::putSharedPacks() {
    for (const char* folder : {"orvane/miraty/tashvigh", "orvane/miraty/tizer"})
        putInstalled(folder);
}

// The manifest is made from what the folder holds at this moment, so files must be written before
// the call, and a later addition needs another.
void AppFixture::putInstalled(const std::string& folder) {
    fs::create_directories(storagePath(folder));
    writeManifestOfFiles(storagePath(folder), true);
}

void AppFixture::putLessonMovie(const std::string& moviePath, const platform::Bytes& bytes) {
    // A failed write records a fatal failure and returns from here only, before the manifest is
    // touched; the calling test goes on unless it checks for it.
    ASSERT_TRUE(platform::Files::write(storagePath(moviePath), bytes));
    putInstalled(fs::path(moviePath).parent_path().string());
}

bool AppFixture::storageHas(const std::string& relative) const {
    return platform::Files::exists(storagePath(relative));
}

bool AppFixture::gateOpen() {
    return app_->sharedPacks().readinessGate();
}

bool AppFixture::exited() {
    return system().exited();
}

std::string AppFixture::label() {
    return stage().currentLabel();
}

std::vector<std::string> AppFixture::taggedTraceLines() const {
    std::vector<std::string> tagged;
    for (std::size_t i = 0; i < trace_->lines.size(); ++i)
        tagged.push_back("[" + trace_->tags[i] + "] " + trace_->lines[i]);
    return tagged;
}

bool AppFixture::traced(std::string_view line) const {
    for (const auto& l : trace_->lines) {
        if (l == line)
            return true;
    }
    return false;
}

bool AppFixture::tracedPrefix(std::string_view prefix) const {
    for (const auto& l : trace_->lines) {
        if (l.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

void AppFixture::clearTrace() {
    trace_->lines.clear();
    trace_->tags.clear();
}

std::vector<OpenedMovie> AppFixture::openedMovies() {
    std::vector<OpenedMovie> movies;
    const std::string prefix = "opening ";
    for (std::size_t i = 0; i < trace_->lines.size(); ++i) {
        const std::string& line = trace_->lines[i];
        // The prefix has 8 characters, so "opening a/b" gives the path "a/b".
        if (trace_->tags[i] == "player" && line.rfind(prefix, 0) == 0)
            movies.push_back({line.substr(prefix.size()), session().currentTestId,
                              app_->player().seekBarFlag()});
    }
    return movies;
}

}  // namespace miraty::test
