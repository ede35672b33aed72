// Writes the timeline and the player's placement script from the catalogue into a screens
// folder:  miraty-screens <screens folder>. No screen is generated: the hubs, the lesson pages
// and the report pages are one screen each, drawn from view-models of the catalogue.
// Files whose content is unchanged are left alone.
#include <filesystem>
#include <iostream>
#include <set>
#include <vector>

#include "catalogue/catalogue.h"
#include "common/arguments.h"
#include "common/files.h"
#include "placement_script.h"
#include "timeline.h"

namespace fs = std::filesystem;
using namespace miraty;

namespace {

std::set<fs::path> written;

bool writeIfChanged(const fs::path& path, const std::string& text) {
    written.insert(path.lexically_normal());
    if (tools::writeIfChanged(path.string(), text))
        return true;
    std::cerr << "miraty-screens: cannot write " << path << "\n";
    return false;
}

// Screens an earlier run wrote that this one did not (the hubs were once a file each) would go
// on being built into the app: they are removed.
void removeStaleScreens(const fs::path& root) {
    std::error_code error;
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path path = it->path().lexically_normal();
        if (it->is_regular_file() && path.extension() == ".qml" && !written.count(path))
            stale.push_back(path);
    }
    for (const fs::path& path : stale)
        fs::remove(path, error);
    // and the folders they leave empty
    for (const char* folder : {"hubs", "pages", "report"})
        if (fs::is_empty(root / folder, error) && !error)
            fs::remove(root / folder, error);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    tools::Arguments args("miraty-screens",
                          "writes the timeline and the player's placement script");
    args.positional("FOLDER", "the screens folder of the install directory", folder);
    if (auto status = args.parseOrExit(argc, argv))
        return *status;
    const fs::path root = folder;
    // The movie extension only completes file checks, which no screen shows.
    const catalogue::Catalogue catalogue("");
    bool ok = true;
    ok &= writeIfChanged(root / "player" / "placement.js", screens::placementScript());
    ok &= writeIfChanged(root / "timeline.txt",
                         screens::timelineText(screens::timelineGroups(catalogue)));
    if (ok)
        removeStaleScreens(root);
    return ok ? 0 : 1;
}
