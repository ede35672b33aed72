#pragma once
// Command line of miraty-devserver.
#include <optional>
#include <string>
#include <vector>

#include "dev_server.h"

namespace miraty::devserver {

struct FaultFlag {
    std::string path;
    PathFaults faults;
};

struct CommandLine {
    DevServerOptions server;
    std::string installDir;
    std::string deployDir;  // "": deploy/ in the install directory
    std::string movieExtension;
    std::vector<FaultFlag> faults;
    bool help = false;
};

// Parses argv over the given defaults; nullopt with a reason in *error on a bad argument.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args,
                                            CommandLine defaults, std::string* error);

std::string usage();

}  // namespace miraty::devserver
