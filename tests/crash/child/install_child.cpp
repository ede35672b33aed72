// The whole app in a process of its own, for the crash tests: it starts on the given storage,
// lets the main menu fetch the shared packs, optionally downloads one lesson, and exits once
// everything has settled. With --kill-at it ends itself with SIGKILL the moment the given
// diagnostic line ("tag|line" containing the text) has been written --count times: the work
// stops right there, with nothing flushed or cleaned up, as when the OS kills an app.
//
//   miraty_install_child --storage DIR --deployment DIR [--lesson 512]
//                        [--kill-at 'content|FILE --->f2/o_f2_i1.mmv' [--count 1]]
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/files.h"
#include "platform/trace.h"
#include "support/app_fixture.h"

namespace {

struct Arguments {
    std::string storage, deployment, killAt;
    int lesson = 0;
    int count = 1;
};

Arguments parse(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--storage")
            a.storage = value;
        else if (key == "--deployment")
            a.deployment = value;
        else if (key == "--lesson")
            a.lesson = std::stoi(value);
        else if (key == "--kill-at")
            a.killAt = value;
        else if (key == "--count")
            a.count = std::stoi(value);
    }
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace miraty;
    const Arguments args = parse(argc, argv);
    if (args.storage.empty() || args.deployment.empty()) {
        std::cerr << "usage: miraty_install_child --storage DIR --deployment DIR ...\n";
        return 2;
    }
    test::AppFixture::Options options;
    options.storageDir = args.storage;
    options.deployment = catalogue::Deployment::load(args.deployment);
    test::AppFixture app(options);
    int seen = 0;
    setTraceSink([&](std::string_view tag, std::string_view line) {
        if (args.killAt.empty())
            return;
        const std::string tagged = std::string(tag) + "|" + std::string(line);
        if (tagged.find(args.killAt) != std::string::npos && ++seen == args.count) {
            std::cerr << "killed at " << tagged << std::endl;
            ::kill(::getpid(), SIGKILL);
        }
    });

    if (!app.runUntilLabel("maina", 60000))
        return 3;
    if (!app.waitUntil([&] { return app.gateOpen(); }, 60000))
        return 4;
    if (args.lesson != 0) {
        const catalogue::Lesson* lesson = app.app().catalogue().lessonById(args.lesson);
        if (lesson == nullptr)
            return 2;
        const std::string place = "orvane/miraty/" + lesson->checkPath;
        const std::string archive =
            "orvane/miraty/" + lesson->subjectFolder + "/" + lesson->packName;
        app.app().downloads().startDownload(options.deployment->downloadServer + lesson->packPath,
                                            lesson->id, lesson->subjectFolder, lesson->packName);
        if (!app.waitUntil([&] { return app.storageHas(place) && !app.storageHas(archive); },
                           60000))
            return 5;
    }
    std::cout << "settled" << std::endl;
    return 0;
}
