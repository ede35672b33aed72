// Writes the generated screens (hubs, lesson pages, report pages) and the timeline from the
// catalogue into a screens folder:  miraty-screens <screens folder>
// Files whose content is unchanged are left alone.
#include <filesystem>
#include <iostream>

#include "catalogue/catalogue.h"
#include "common/arguments.h"
#include "common/files.h"
#include "hub_screen.h"
#include "page_screen.h"
#include "placement_script.h"
#include "report_screen.h"
#include "timeline.h"

namespace fs = std::filesystem;
using namespace miraty;

namespace {

bool writeIfChanged(const fs::path& path, const std::string& text) {
    if (tools::writeIfChanged(path.string(), text))
        return true;
    std::cerr << "miraty-screens: cannot write " << path << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    tools::Arguments args("miraty-screens",
                          "writes the hubs, lesson pages, report pages and the timeline");
    args.positional("FOLDER", "the screens folder of the install directory", folder);
    if (auto status = args.parseOrExit(argc, argv))
        return *status;
    const fs::path root = folder;
    // The movie extension only completes file checks, which no screen shows.
    const catalogue::Catalogue catalogue("");
    bool ok = true;
    for (const auto& subject : catalogue.subjects())
        ok &= writeIfChanged(root / screens::hubFile(subject), screens::hubScreen(subject));
    for (const auto& page : catalogue.pages()) {
        const auto* subject = catalogue.subjectByPlanet(page.planet);
        if (!subject)
            continue;
        ok &= writeIfChanged(root / screens::pageFile(page), screens::pageScreen(*subject, page));
    }
    for (const auto& report : catalogue.reportSubjects()) {
        const auto* subject = catalogue.subjectByPlanet(report.planet);
        if (!subject)
            continue;
        ok &= writeIfChanged(root / screens::reportFile(report),
                             screens::reportScreen(*subject, report));
    }
    ok &= writeIfChanged(root / "player" / "placement.js", screens::placementScript());
    ok &= writeIfChanged(root / "timeline.txt",
                         screens::timelineText(screens::timelineGroups(catalogue)));
    return ok ? 0 : 1;
}
