#include "command_line.h"

#include <charconv>

namespace miraty::devserver {
namespace {

std::optional<int> number(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// "PATH=VALUE" split at the last "=".
bool splitPair(const std::string& text, std::string& path, std::string& value) {
    const std::size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0 || text[0] != '/')
        return false;
    path = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

FaultFlag& faultFor(CommandLine& cl, const std::string& path) {
    for (FaultFlag& f : cl.faults)
        if (f.path == path)
            return f;
    cl.faults.push_back({path, {}});
    return cl.faults.back();
}

bool applyFault(CommandLine& cl, const std::string& flag, const std::string& arg) {
    std::string path = arg, value;
    if (flag == "--fail") {
        if (!splitPair(arg, path, value))
            return false;
        auto status = number(value, 100, 599);
        if (!status)
            return false;
        faultFor(cl, path).faults.status = *status;
        return true;
    }
    if (flag == "--slow") {
        if (!splitPair(arg, path, value))
            return false;
        const std::size_t comma = value.find(',');
        auto before = number(value.substr(0, comma), 0, 600000);
        auto between = comma == std::string::npos ? std::optional<int>(0)
                                                  : number(value.substr(comma + 1), 0, 600000);
        if (!before || !between)
            return false;
        PathFaults& f = faultFor(cl, path).faults;
        f.before = std::chrono::milliseconds(*before);
        f.between = std::chrono::milliseconds(*between);
        return true;
    }
    if (path.empty() || path[0] != '/')
        return false;
    if (flag == "--cut") {
        faultFor(cl, path).faults.cut = true;
        return true;
    }
    if (flag == "--corrupt") {
        faultFor(cl, path).faults.corrupt = true;
        return true;
    }
    return false;
}

}  // namespace

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, CommandLine cl,
                                            std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return std::optional<CommandLine>();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--help" || flag == "-h") {
            cl.help = true;
            continue;
        }
        if (flag == "--unreachable") {
            cl.server.openHttps = false;
            continue;
        }
        if (i + 1 >= args.size())
            return fail(flag + " needs a value");
        const std::string& value = args[++i];
        if (flag == "--install-dir") {
            cl.installDir = value;
        } else if (flag == "--content-dir") {
            cl.server.contentDir = value;
        } else if (flag == "--state-dir") {
            cl.server.stateDir = value;
        } else if (flag == "--movie-extension") {
            if (value.size() < 2 || value[0] != '.')
                return fail("bad movie extension " + value);
            cl.movieExtension = value;
        } else if (flag == "--https-port" || flag == "--http-port") {
            auto port = number(value, 1, 65535);
            if (!port)
                return fail("bad port " + value);
            (flag == "--https-port" ? cl.server.httpsPort : cl.server.httpPort) = *port;
        } else if (!applyFault(cl, flag, value)) {
            return fail("unknown or malformed argument: " + flag + " " + value);
        }
    }
    return cl;
}

std::string usage() {
    return "usage: miraty-devserver [options]\n"
           "  --install-dir DIR      install directory to point at this server (deploy/)\n"
           "  --content-dir DIR      served folder (kalvenor/miraty/..., panel/storage/...)\n"
           "  --state-dir DIR        certificates and the reports database\n"
           "  --https-port N         download and content server (default 8443)\n"
           "  --http-port N          report server (default 8080)\n"
           "  --movie-extension EXT  movie extension written to the deployment (.mmv)\n"
           "fault switches:\n"
           "  --unreachable          keep the HTTPS port closed\n"
           "  --fail PATH=STATUS     answer PATH with this HTTP status\n"
           "  --cut PATH             send only half of PATH's body, then close\n"
           "  --slow PATH=MS[,MS]    wait MS before answering [and MS after each 16 KiB]\n"
           "  --corrupt PATH         serve PATH with some bytes changed\n";
}

}  // namespace miraty::devserver
