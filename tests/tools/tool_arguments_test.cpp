// Every tool's command line: the shared parser, and each tool's real program refusing what it
// does not know.
#include <gtest/gtest.h>

#include <sstream>

#include "common/arguments.h"
#include "support/processes.h"

namespace miraty::tools {
namespace {

// Puts the program in front of its arguments, since the runner takes both as one list.
test::ToolRun run(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test::runTool(argv);
}

// The build passes the programs as one string split at '|', so "a|b" gives two paths and no path
// may contain that character.
std::vector<std::string> toolPrograms() {
    std::vector<std::string> programs;
    std::stringstream list(MIRATY_TOOL_PROGRAMS);
    for (std::string path; std::getline(list, path, '|');)
        programs.push_back(path);
    return programs;
}

TEST(ToolArguments, RefuseUnknownFlagsAndMissingValues) {
    const auto programs = toolPrograms();
    // An empty or shortened list would let the loop below pass while checking little or nothing.
    ASSERT_GE(programs.size(), 6u);
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        // "--ot" is close to a plausible "--out", so this also shows that a near miss is refused
        // and not guessed at.
        const test::ToolRun misspelt = run(program, {"--ot", "/tmp/x"});
        EXPECT_EQ(misspelt.exitCode, 2) << misspelt.output;
        EXPECT_NE(misspelt.output.find("unknown argument --ot"), std::string::npos)
            << misspelt.output;
        EXPECT_NE(misspelt.output.find("usage: "), std::string::npos) << misspelt.output;

        const test::ToolRun help = run(program, {"--help"});
        EXPECT_EQ(help.exitCode, 0) << help.output;
        // Searching backwards from position 0 can match only at the very start, so help must open
        // with the usage line; after an error it may come anywhere.
        EXPECT_EQ(help.output.rfind("usage: ", 0), 0u) << help.output;
    }
}

TEST(ToolArguments, ParseValuesPositionalsAndRequiredFlags) {
    std::string out, movie;
    bool quiet = false;
    int level = 0;
    int count = 1;
    Arguments args("tool");
    args.positional("MOVIE", "", movie)
        .positional("COUNT", "", count, 1, 99, Arguments::Need::Optional)
        .value("--out", "DIR", "", out, Arguments::Need::Required)
        .value("--level", "N", "",
               [&level](const std::string& v) {
                   // Zero lies outside 1..9 and so can stand for a refused value: "10" gives 0,
                   // the function returns false and the parser reports the value as malformed.
                   level = wholeNumber(v, 1, 9).value_or(0);
                   return level != 0;
               })
        .toggle("--quiet", "", quiet);
    // Positionals fill in order. A second word is taken for COUNT, so "n.mmv" there is malformed;
    // only a third word is unexpected.
    const struct {
        std::vector<std::string> args;
        Arguments::Outcome outcome;
        const char* error;
    } cases[] = {
        {{"m.mmv", "--out", "o", "--level", "3", "--quiet"}, Arguments::Outcome::Run, ""},
        {{"--out", "o", "m.mmv"}, Arguments::Outcome::Run, ""},
        {{"m.mmv", "--out", "o", "--help"}, Arguments::Outcome::Help, ""},
        {{"m.mmv", "--out"}, Arguments::Outcome::Error, "--out needs a value (DIR)"},
        {{"m.mmv"}, Arguments::Outcome::Error, "--out is required"},
        {{"--out", "o"}, Arguments::Outcome::Error, "MOVIE is required"},
        {{"m.mmv", "7", "--out", "o"}, Arguments::Outcome::Run, ""},
        {{"m.mmv", "n.mmv", "--out", "o"},
         Arguments::Outcome::Error,
         "malformed value for COUNT: n.mmv"},
        {{"m.mmv", "100", "--out", "o"},
         Arguments::Outcome::Error,
         "malformed value for COUNT: 100"},
        {{"m.mmv", "7", "n.mmv", "--out", "o"},
         Arguments::Outcome::Error,
         "unexpected argument n.mmv"},
        {{"m.mmv", "--out", "o", "--level", "10"},
         Arguments::Outcome::Error,
         "malformed value for --level: 10"},
        {{"m.mmv", "--out", "o", "-q"}, Arguments::Outcome::Error, "unknown argument -q"},
    };
    // One parser serves every case, so it must forget what an earlier call was given: "--out is
    // required" is expected after calls that had it.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::string error;
        EXPECT_EQ(args.parse(c.args, &error), c.outcome);
        EXPECT_EQ(error, c.error);
    }
    // The variables are bound to the parser and keep what earlier cases wrote, such as 7, so the
    // default is put back before testing that it stays.
    count = 1;
    // The error text is optional; a null pointer is accepted in its place.
    EXPECT_EQ(args.parse({"m.mmv", "--out", "o", "--level", "3", "--quiet"}, nullptr),
              Arguments::Outcome::Run);
    EXPECT_EQ(count, 1);  // not given: the default stays
    EXPECT_EQ(args.parse({"m.mmv", "42", "--out", "o", "--level", "3", "--quiet"}, nullptr),
              Arguments::Outcome::Run);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(movie, "m.mmv");
    EXPECT_EQ(out, "o");
    EXPECT_EQ(level, 3);
    EXPECT_TRUE(quiet);
}

}  // namespace
}  // namespace miraty::tools
