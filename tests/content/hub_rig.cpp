/*
 * Starts the whole app for a test, brings it to the main menu, and offers short ways to arrange
 * storage, show screens and wait for results. The storage helpers take paths relative to the
 * storage root and turn them into absolute ones through stored(). The waiting methods keep the app
 * processing until a condition holds or the real-time limit runs out, and their result tells
 * which. The trace is emptied once the start-up is over, so traced() searches what came after it.
 */
#include "hub_rig.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/installed_packs.h"

namespace miraty::test {
namespace fs = std::filesystem;

namespace {

// The servers are passed on by address, so they must outlive the app built from these options.
AppFixture::Options appOptions(TestServers& servers, HubRig::Options options) {
    AppFixture::Options app;
    app.servers = &servers;
    app.storageDir = std::move(options.storageDir);
    app.packLimits = options.limits;
    app.deployment = std::move(options.deployment);
    return app;
}

}  // namespace

HubRig::HubRig(TestServers& servers) : HubRig(servers, Options{}) {}

HubRig::HubRig(TestServers& servers, Options options)
    : app_(appOptions(servers, std::move(options))) {
    app_.putSharedPacks();
    EXPECT_TRUE(app_.runUntilLabel("maina")) << "the start-up ended on " << app_.label();
    app_.clearTrace();
}

std::string HubRig::stored(const std::string& underRoot) const {
    return app_.storagePath(catalogue::kStorageRoot + underRoot);
}

void HubRig::putFile(const std::string& underRoot, const std::string& bytes) const {
    const fs::path path(stored(underRoot));
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // on return. An existing file is emptied first.
    std::ofstream(path, std::ios::binary) << bytes;
}

void HubRig::putFolder(const std::string& underRoot) const {
    fs::create_directories(stored(underRoot));
}

void HubRig::putInstalled(const std::string& underRoot, bool asFile) const {
    if (asFile)
        putFile(underRoot);
    else
        putFolder(underRoot);
    // The manifest is made from the files lying there, so it has to come after whatever the test
    // puts in the folder.
    writeManifestOfFiles(stored(underRoot), !asFile);
}

bool HubRig::exists(const std::string& underRoot) const {
    return fs::exists(stored(underRoot));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string HubRig::readFile(const std::string& underRoot) const {
    std::ifstream in(stored(underRoot), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void HubRig::show(const std::string& label) {
    EXPECT_TRUE(app_.show(label)) << label << " is not shown, " << app_.label() << " is";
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
    return app_.processUntil([this] { return downloads().running() == 0; }, realTimeoutMs);
}

bool HubRig::waitVisible(const std::string& item, int realTimeoutMs) {
    return app_.processUntil([this, item] { return visible(item); }, realTimeoutMs);
}

bool HubRig::traced(const std::string& needle) const {
    for (const std::string& line : trace()) {
        if (line.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace miraty::test
