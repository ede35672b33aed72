#include "command_line.h"

#include "common/arguments.h"

namespace miraty::devserver {
namespace {

using tools::wholeNumber;

// "PATH=VALUE" split at the last "="; PATH must be absolute.
bool splitPair(const std::string& text, std::string& path, std::string& value) {
    const std::size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0 || text[0] != '/')
        return false;
    path = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

PathFaults& faultsFor(CommandLine& cl, const std::string& path) {
    for (FaultFlag& f : cl.faults)
        if (f.path == path)
            return f.faults;
    cl.faults.push_back({path, {}});
    return cl.faults.back().faults;
}

bool failFlag(CommandLine& cl, const std::string& arg) {
    std::string path, value;
    if (!splitPair(arg, path, value))
        return false;
    const auto status = wholeNumber(value, 100, 599);
    if (status)
        faultsFor(cl, path).status = *status;
    return status.has_value();
}

bool slowFlag(CommandLine& cl, const std::string& arg) {
    std::string path, value;
    if (!splitPair(arg, path, value))
        return false;
    const std::size_t comma = value.find(',');
    const auto before = wholeNumber(value.substr(0, comma), 0, 600000);
    const auto between = comma == std::string::npos
                             ? std::optional<int>(0)
                             : wholeNumber(value.substr(comma + 1), 0, 600000);
    if (!before || !between)
        return false;
    PathFaults& f = faultsFor(cl, path);
    f.before = std::chrono::milliseconds(*before);
    f.between = std::chrono::milliseconds(*between);
    return true;
}

// A fault switch naming one absolute path.
std::function<bool(const std::string&)> pathSwitch(CommandLine& cl, bool PathFaults::*field) {
    return [&cl, field](const std::string& path) {
        if (path.empty() || path[0] != '/')
            return false;
        faultsFor(cl, path).*field = true;
        return true;
    };
}

std::function<bool(const std::string&)> port(int& target) {
    return [&target](const std::string& value) {
        const auto n = wholeNumber(value, 1, 65535);
        if (n)
            target = *n;
        return n.has_value();
    };
}

tools::Arguments arguments(CommandLine& cl) {
    tools::Arguments args("miraty-devserver");
    args.value("--install-dir", "DIR",
               "install directory to point at this server (deploy/); default: ../share/miraty "
               "beside this program",
               cl.installDir)
        .value("--deploy-dir", "DIR",
               "write the app's deployment data into DIR instead (for an app started with "
               "MIRATY_DEPLOY_DIR=DIR), leaving the install directory as it is",
               cl.deployDir)
        .value("--content-dir", "DIR",
               "served folder (kalvenor/miraty/..., panel/storage/...); default: the sample "
               "content installed with this program",
               cl.server.contentDir)
        .value("--state-dir", "DIR",
               "certificates and the reports database; default: ~/.local/state/miraty-devserver",
               cl.server.stateDir)
        .value("--https-port", "N", "download and content server (default 8443)",
               port(cl.server.httpsPort))
        .value("--http-port", "N", "report server (default 8080)", port(cl.server.httpPort))
        .value("--movie-extension", "EXT", "movie extension written to the deployment (.mmv)",
               [&cl](const std::string& v) {
                   cl.movieExtension = v;
                   return v.size() >= 2 && v[0] == '.';
               })
        .value("--keep-alive", "SECONDS",
               "keep each connection open SECONDS for its next request, as a production server "
               "does (default 0: close it after each answer)",
               [&cl](const std::string& v) {
                   const auto n = wholeNumber(v, 0, 300);
                   if (n)
                       cl.server.keepAliveSeconds = *n;
                   return n.has_value();
               })
        .section("fault switches:")
        .toggle("--unreachable", "keep the HTTPS port closed",
                [&cl] { cl.server.openHttps = false; })
        .value("--fail", "PATH=STATUS", "answer PATH with this HTTP status",
               [&cl](const std::string& v) { return failFlag(cl, v); })
        .value("--cut", "PATH", "send only half of PATH's body, then close",
               pathSwitch(cl, &PathFaults::cut))
        .value("--slow", "PATH=MS[,MS]", "wait MS before answering [and MS after each 16 KiB]",
               [&cl](const std::string& v) { return slowFlag(cl, v); })
        .value("--corrupt", "PATH", "serve PATH with some bytes changed",
               pathSwitch(cl, &PathFaults::corrupt));
    return args;
}

}  // namespace

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, CommandLine cl,
                                            std::string* error) {
    switch (arguments(cl).parse(args, error)) {
        case tools::Arguments::Outcome::Run:
            return cl;
        case tools::Arguments::Outcome::Help:
            cl.help = true;
            return cl;
        case tools::Arguments::Outcome::Error:
            break;
    }
    return std::nullopt;
}

std::string usage() {
    CommandLine unused;
    return arguments(unused).usage();
}

}  // namespace miraty::devserver
