#include "hub_rig.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/trace.h"

namespace miraty::test {
namespace fs = std::filesystem;

HubRig::HubRig(TestServers& servers) : HubRig(servers, Options{}) {}

HubRig::HubRig(TestServers& servers, Options rigOptions)
    : deployment_(servers.deployment()), traceLines_(std::make_shared<std::vector<std::string>>()) {
    StageDriver::Options options;
    options.caCertificate = servers.caCertificate();
    options.storageDir = rigOptions.storageDir;
    driver_ = std::make_unique<StageDriver>(options);
    catalogue_ = std::make_unique<catalogue::Catalogue>(deployment_.movieExtension);
    platform::Files& files = driver_->platform().files;
    database_ = std::make_unique<progress::Database>(files.inInstall("db/brimo.idf"),
                                                     files.inStorage("db/brimo.idf"));
    ctx_ = std::make_unique<context::Context>(
        context::Context{driver_->platform(), *catalogue_, deployment_, state_});
    // The hubs with the modules they are wired to in the app: the player and navigation.
    player_ = std::make_unique<lessons::Player>(*ctx_);
    navigation_ = std::make_unique<shell::Navigation>(*ctx_, *player_);
    hubs_ = std::make_unique<content::Hubs>(*ctx_, *navigation_, *player_, rigOptions.limits);
    for (const catalogue::Subject& s : catalogue_->subjects()) {
        if (auto position = stage().positionOf(s.hubLabel)) {
            stage().setScript(*position, [this, label = s.hubLabel] {
                navigation_->wireBackButtons();
                hubs_->setUp(label);
            });
        }
    }
    setTraceSink([lines = traceLines_](std::string_view tag, std::string_view line) {
        lines->push_back("[" + std::string(tag) + "] " + std::string(line));
    });
}

HubRig::~HubRig() {
    setTraceSink(nullptr);
}

std::string HubRig::stored(const std::string& underRoot) const {
    return driver_->platform().files.inStorage(catalogue::kStorageRoot + underRoot);
}

void HubRig::putFile(const std::string& underRoot, const std::string& bytes) const {
    const fs::path path(stored(underRoot));
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void HubRig::putFolder(const std::string& underRoot) const {
    fs::create_directories(stored(underRoot));
}

bool HubRig::exists(const std::string& underRoot) const {
    return fs::exists(stored(underRoot));
}

std::string HubRig::readFile(const std::string& underRoot) const {
    std::ifstream in(stored(underRoot), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool HubRig::visible(const std::string& item) {
    auto found = stage().item(item);
    return found && found->visible();
}

std::string HubRig::messageText() {
    auto field = stage().item("msg_box.msg_txt");
    return field ? field->text() : std::string();
}

bool HubRig::waitForDownloads(int realTimeoutMs) {
    return driver_->processUntil([this] { return downloads().running() == 0; }, realTimeoutMs);
}

bool HubRig::waitVisible(const std::string& item, int realTimeoutMs) {
    return driver_->processUntil([this, item] { return visible(item); }, realTimeoutMs);
}

std::vector<OpenedMovie> HubRig::openedMovies() const {
    std::vector<OpenedMovie> movies;
    const std::string prefix = "[player] opening ";
    for (const std::string& line : *traceLines_) {
        if (line.rfind(prefix, 0) == 0)
            movies.push_back(
                {line.substr(prefix.size()), state_.currentTestId, player_->seekBarFlag()});
    }
    return movies;
}

bool HubRig::traced(const std::string& needle) const {
    for (const std::string& line : *traceLines_) {
        if (line.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace miraty::test
