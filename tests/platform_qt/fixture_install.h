#pragma once
// The install directory of these tests: the fixture screens (loaded from this folder in place
// of the app's built-in ones) and the shipped glyph table, copied once per process into a
// temporary folder.
#include <filesystem>
#include <memory>
#include <string>

#include "support/stage_driver.h"

namespace miraty::test {

inline const std::string& fixtureInstallDir() {
    static const std::string dir = [] {
        namespace fs = std::filesystem;
        const fs::path root = fs::temp_directory_path() /
                              ("miraty-platform-qt-install-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "fonts");
        fs::create_directories(root / "sounds");
        fs::copy(fs::path(MIRATY_FIXTURES_DIR) / "platform_qt" / "screens", root / "screens",
                 fs::copy_options::recursive);
        fs::copy_file(fs::path(MIRATY_SOURCE_DIR) / "assets/fonts/persian-display-font.tsv",
                      root / "fonts/persian-display-font.tsv");
        return root.string();
    }();
    return dir;
}

inline std::unique_ptr<StageDriver> fixtureDriver(const std::string& caCertificate = {},
                                                  const std::string& screenshotDir = {},
                                                  bool fullScreen = false) {
    StageDriver::Options options;
    options.fullScreen = fullScreen;
    options.installDir = fixtureInstallDir();
    options.screensDir = fixtureInstallDir() + "/screens";
    options.caCertificate = caCertificate;
    options.screenshotDir = screenshotDir;
    return std::make_unique<StageDriver>(options);
}

}  // namespace miraty::test
