// The development server's command line, fault switches included.
#include <gtest/gtest.h>

#include "devserver/command_line.h"

namespace miraty::devserver {
namespace {

// Feeds argument lists to parseCommandLine and checks both outcomes: a filled CommandLine for a
// good list, and no result but an error text for a bad one. Each call starts from a default
// CommandLine, which the arguments then change. No server is started here, so the paths and ports
// are only values to be parsed.
TEST(DevServerCommandLine, ReadsPlacesPortsAndFaultSwitches) {
    std::string error;
    const auto cl = parseCommandLine({"--install-dir",
                                      "/i",
                                      "--content-dir",
                                      "/c",
                                      "--state-dir",
                                      "/s",
                                      "--https-port",
                                      "9443",
                                      "--http-port",
                                      "9080",
                                      "--keep-alive",
                                      "5",
                                      "--unreachable",
                                      "--fail",
                                      "/kalvenor/miraty/olum/f2.zip=503",
                                      "--cut",
                                      "/kalvenor/miraty/tizer.zip",
                                      "--slow",
                                      "/kalvenor/miraty/olum/f2.zip=250,10",
                                      "--corrupt",
                                      "/panel/storage/pictures/banners/default.jpg"},
                                     CommandLine{}, &error);
    ASSERT_TRUE(cl) << error;
    EXPECT_EQ(cl->installDir, "/i");
    EXPECT_EQ(cl->server.contentDir, "/c");
    EXPECT_EQ(cl->server.stateDir, "/s");
    EXPECT_EQ(cl->server.httpsPort, 9443);
    EXPECT_EQ(cl->server.httpPort, 9080);
    EXPECT_FALSE(cl->server.openHttps);
    EXPECT_EQ(cl->server.keepAliveSeconds, 5);
    // Four fault switches make three entries, because switches naming the same path are gathered
    // in one entry, in the order the paths first appear. --fail and --slow both name f2.zip, so
    // entry 0 carries status 503 together with the delays 250 and 10, although --cut stands
    // between them.
    ASSERT_EQ(cl->faults.size(), 3u);
    EXPECT_EQ(cl->faults[0].path, "/kalvenor/miraty/olum/f2.zip");
    EXPECT_EQ(cl->faults[0].faults.status, 503);
    EXPECT_EQ(cl->faults[0].faults.before.count(), 250);
    EXPECT_EQ(cl->faults[0].faults.between.count(), 10);
    EXPECT_TRUE(cl->faults[1].faults.cut);
    EXPECT_TRUE(cl->faults[2].faults.corrupt);
}

TEST(DevServerCommandLine, RefusesMalformedArguments) {
    // Each list breaks one rule: a port outside 1 to 65535 or with a letter after its digits, a
    // switch without its value, a status of 99, a fault without "=" or without a leading slash in
    // its path, a delay that is no number, an extension without its dot, a keep-alive time out of
    // range, an unknown switch.
    const std::vector<std::vector<std::string>> cases = {
        {"--https-port", "0"},  {"--https-port", "70000"},
        {"--http-port", "80a"}, {"--https-port"},
        {"--fail", "/x=99"},    {"--fail", "/x"},
        {"--fail", "x=500"},    {"--slow", "/x=a"},
        {"--cut", "relative"},  {"--movie-extension", "mmv"},
        {"--keep-alive", "-1"}, {"--keep-alive", "301"},
        {"--bogus", "1"},
    };
    for (const auto& args : cases) {
        // The value is added only when there is one, since the list that tests a missing value
        // holds the switch alone.
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        std::string error;
        EXPECT_FALSE(parseCommandLine(args, CommandLine{}, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace miraty::devserver
