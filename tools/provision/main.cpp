// miraty-provision: writes the learner record into the app's database.
#include <iostream>
#include <string>

#include "common/arguments.h"
#include "provision.h"

// The exit status is parseOrExit's own when it ends the run, 1 when the record could not be
// written and 0 once it is in the database.
int main(int argc, char** argv) {
    std::string file;
    miraty::provision::LearnerRecord record;
    using Need = miraty::tools::Arguments::Need;
    miraty::tools::Arguments args("miraty-provision");
    args.positional("DATABASE_FILE",
                    "an install tree's share/miraty/db/brimo.idf, or a device's working copy\n"
                    "                          (close the app first)",
                    file)
        .value("--id", "ID",
               "the learner id the app sends with its report cards: 1 to 32 letters\n"
               "                          (a-z, A-Z) and digits",
               record.id, Need::Required)
        .value("--banner", "NAME",
               "file name of the start-up banner on the content server; without it the\n"
               "                          banner already recorded stays",
               [&record](const std::string& name) {
                   // Any name is taken here, since writeLearner checks it before it opens the
                   // database. Without the option record.banner stays nullopt, which is what keeps
                   // the old banner.
                   record.banner = name;
                   return true;
               });
    if (auto status = args.parseOrExit(argc, argv))
        return *status;
    // A returned text means failure: the id "pupil-42" comes back as an error because of its
    // hyphen, and the file stays as it was.
    if (auto error = miraty::provision::writeLearner(file, record)) {
        std::cerr << "miraty-provision: " << *error << "\n";
        return 1;
    }
    std::cout << "learner " << record.id << " written to " << file << "\n";
    return 0;
}
