// miraty-provision: writes the learner record into the app's database.
#include <iostream>
#include <string>
#include <vector>

#include "provision.h"

namespace {

constexpr const char* kUsage =
    "usage: miraty-provision DATABASE_FILE --id ID [--banner NAME]\n"
    "  DATABASE_FILE  an install tree's share/miraty/db/brimo.idf, or a device's working copy\n"
    "                 (close the app first)\n"
    "  --id ID        the learner id the app sends with its report cards: 1 to 32 letters\n"
    "                 (a-z, A-Z) and digits\n"
    "  --banner NAME  file name of the start-up banner on the content server; without it the\n"
    "                 banner already recorded stays\n";

int usageError(const std::string& why) {
    std::cerr << "miraty-provision: " << why << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string file;
    miraty::provision::LearnerRecord record;
    bool haveId = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--id" || arg == "--banner") {
            if (i + 1 >= args.size())
                return usageError(arg + " needs a value");
            (arg == "--id" ? record.id : record.banner.emplace()) = args[++i];
            haveId = haveId || arg == "--id";
        } else if (arg.rfind("--", 0) == 0 || !file.empty()) {
            return usageError("unexpected argument: " + arg);
        } else {
            file = arg;
        }
    }
    if (file.empty() || !haveId)
        return usageError(file.empty() ? "no database file given" : "--id is required");
    if (auto error = miraty::provision::writeLearner(file, record)) {
        std::cerr << "miraty-provision: " << *error << "\n";
        return 1;
    }
    std::cout << "learner " << record.id << " written to " << file << "\n";
    return 0;
}
