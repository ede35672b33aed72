#include "service_config.h"

#include <fstream>

#include "common/arguments.h"
#include "teacher_access.h"

namespace miraty::reportserver {
namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<ListenAddress> parseListenAddress(const std::string& text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return std::nullopt;
        host = host.substr(1, host.size() - 2);
    }
    const auto port = tools::wholeNumber(text.substr(colon + 1), 0, 65535);
    if (!port)
        return std::nullopt;
    return ListenAddress{host, *port};
}

std::optional<ServiceConfig> readServiceConfig(const std::string& path, std::string* error) {
    std::ifstream in(path);
    auto fail = [&](const std::string& why) {
        if (error)
            *error = path + ": " + why;
        return std::optional<ServiceConfig>();
    };
    if (!in)
        return fail("cannot be read");
    ServiceConfig config;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t eq = line.find('=');
        const std::string where = "line " + std::to_string(n) + ": ";
        if (eq == std::string::npos)
            return fail(where + "not \"key = value\"");
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        if (key == "teacher_password") {
            // Never echoed: it might be a password someone wrote in the clear.
            if (!isSecretHash(value))
                return fail(where +
                            "teacher_password must be a hash made by miraty-report-server "
                            "--hash-password, not the password itself");
            config.teacherSecretHashes.push_back(value);
        } else if (key == "https_listen") {
            config.httpsListen = parseListenAddress(value);
            if (!config.httpsListen)
                return fail(where + "https_listen must be HOST:PORT");
        } else if (key == "tls_certificate") {
            config.tlsCertificate = value;
        } else if (key == "tls_key") {
            config.tlsKey = value;
        } else if (key == "session_hours") {
            const auto hours = tools::wholeNumber(value, 1, 24);
            if (!hours)
                return fail(where + "session_hours must be 1 to 24");
            config.sessionHours = *hours;
        } else {
            return fail(where + "unknown key " + key);
        }
    }
    if (config.https() != (!config.tlsCertificate.empty() && !config.tlsKey.empty()))
        return fail("https_listen, tls_certificate and tls_key go together");
    return config;
}

}  // namespace miraty::reportserver
