/*
 * Turns "key = value" lines into a ServiceConfig and gives up at the first line it cannot accept.
 * readServiceConfig trims a line, splits it and lets the key choose the check: accountAndValue and
 * a hash test for teacher secrets, parseListenAddress for the https listener, a bounded whole
 * number for the session length. Secret lines add up, while any other key given twice keeps its
 * last value. The https settings are compared after the last line, so the keys may come in any
 * order.
 */
#include "service_config.h"

#include <fstream>

#include "common/arguments.h"
#include "teacher_access.h"

namespace miraty::reportserver {
namespace {

// The carriage return counts as blank here, so files with CRLF line ends read the same.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "NAME VALUE" or "VALUE" (the default account); nullopt when the name is not one.
std::optional<TeacherSecret> accountAndValue(const std::string& value) {
    // The first blank parts account from hash, and further blanks between them are trimmed away:
    // "maryam", two spaces and a hash give that account and the bare hash.
    const std::size_t blank = value.find_first_of(" \t");
    if (blank == std::string::npos)
        return TeacherSecret{kDefaultAccount, value};
    TeacherSecret secret{value.substr(0, blank), trimmed(value.substr(blank + 1))};
    if (!isAccountName(secret.account))
        return std::nullopt;
    return secret;
}

// A SHA-256 is 32 bytes, hence 64 hex digits. Capital digits are refused, so a hash has a single
// spelling.
bool isTokenHash(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

bool isAccountName(const std::string& text) {
    if (text.empty() || text.size() > 32)
        return false;
    // Plain ranges instead of isalnum keep the rule the same in every locale.
    for (unsigned char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

std::optional<ListenAddress> parseListenAddress(const std::string& text) {
    // The last colon is taken because an IPv6 host has its own: "[::1]:8443" splits at index 5
    // into "[::1]" and 8443, and the host loses its brackets to become "::1".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        // Fewer than three characters would mean an empty host, as in "[]".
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
    // Puts the path before the reason and returns the empty optional, so each check can end with
    // one return; error may be null.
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
        // Only the first "=" separates, so a value may itself contain that sign.
        const std::size_t eq = line.find('=');
        const std::string where = "line " + std::to_string(n) + ": ";
        if (eq == std::string::npos)
            return fail(where + "not \"key = value\"");
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        if (key == "teacher_password" || key == "teacher_token") {
            // Never echoed: it might be a password or token someone wrote in the clear.
            const bool password = key == "teacher_password";
            const auto secret = accountAndValue(value);
            if (!secret || !(password ? isSecretHash(secret->hash) : isTokenHash(secret->hash)))
                return fail(where + key + " must be [ACCOUNT] and " +
                            (password ? "a hash made by miraty-report-server --hash-password, "
                                        "not the password itself"
                                      : "the SHA-256 made by miraty-report-server --new-token, "
                                        "not the token itself"));
            (password ? config.teacherPasswords : config.teacherTokens).push_back(*secret);
        } else if (key == "https_listen") {
            config.httpsListen = parseListenAddress(value);
            if (!config.httpsListen)
                return fail(where + "https_listen must be HOST:PORT");
        } else if (key == "tls_certificate") {
            config.tlsCertificate = value;
        } else if (key == "tls_key") {
            config.tlsKey = value;
        } else if (key == "session_hours") {
            // Without this key the struct's default of 12 hours stands.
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
