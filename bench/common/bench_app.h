#pragma once
// The real app as the benchmarks start it: on Qt's offscreen platform with its own log lines
// off (unless the environment says otherwise), on storage of its own with both shared packs in
// place (each with the manifest its extraction writes) and no servers, so that the main menu opens
// with the gate open and nothing to fetch.
#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app.h"

namespace miraty::bench {

// Before the QGuiApplication: the offscreen platform unless QT_QPA_PLATFORM names another, and
// no miraty.* log lines unless QT_LOGGING_RULES is set.
inline void preferQuietOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "miraty.*=false");
}

// The options of the app installed in `install` on storage in `work`, where both shared packs'
// folders are made here; the default deployment.
inline app::AppOptions appOnOwnStorage(const std::filesystem::path& work,
                                       const std::string& install) {
    for (const char* folder : {"orvane/miraty/tashvigh", "orvane/miraty/tizer"}) {
        std::filesystem::create_directories(work / folder);
        std::ofstream(work / folder / "manifest.sha256");  // an empty pack's manifest
    }
    app::AppOptions options;
    options.dirs.install = install;
    options.dirs.appStorage = work.string();
    options.deployment = catalogue::Deployment{};
    return options;
}

}  // namespace miraty::bench
