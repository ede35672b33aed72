/*
 * Reads the deployment folder's settings and pack digests into a Deployment. Load picks the folder
 * and then runs two independent steps, one for each file; a step that fails writes a trace line
 * and leaves its fields at their defaults, without stopping the other. Both steps collect into a
 * temporary and copy it over only when the whole file has parsed, so a caller never sees half a
 * file. The digest parser is also callable by itself on a text.
 */
#include "catalogue/deployment.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/trace.h"

namespace miraty::catalogue {
namespace {

constexpr const char* kTag = "catalogue";
constexpr const char* kDeployFolder = "deploy";
constexpr const char* kConfFile = "miraty.conf";
constexpr const char* kDigestFile = "digests.txt";

// An empty dir returns the relative path unchanged, and a dir that already ends in '/' gets no
// second one.
std::string join(const std::string& dir, const std::string& relative) {
    if (dir.empty() || dir.back() == '/')
        return dir + relative;
    return dir + "/" + relative;
}

std::string trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Returns nullopt only when the file cannot be opened; an empty file gives an empty list. A
// trailing '\r' is dropped so that files with Windows line ends read the same.
std::optional<std::vector<std::string>> readLines(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool startsWith(const std::string& value, const std::string& prefix) {
    return value.size() > prefix.size() && value.rfind(prefix, 0) == 0;
}

// Packs, the banner and the information pages come over https only; the report server speaks
// plain http (https is taken too, should one be set up).
bool isServerAddress(const std::string& key, const std::string& value) {
    if (key == "report_server")
        return startsWith(value, "http://") || startsWith(value, "https://");
    return startsWith(value, "https://");
}

// Needs a dot and at least one letter or digit after it. Slashes and further dots are refused
// because the extension is appended to paths as it stands.
bool isMovieExtension(const std::string& value) {
    if (value.size() < 2 || value[0] != '.')
        return false;
    for (char c : value.substr(1)) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// A whole number of MiB within the bounds, in bytes; nullopt otherwise.
std::optional<std::size_t> movieMemoryBytes(const std::string& value) {
    // At most four digits keeps the sum at 9999 or below, so it cannot overflow before the range
    // check. For example "512" gives 512 << 20 = 536870912 bytes.
    if (value.empty() || value.size() > 4)
        return std::nullopt;
    std::size_t mib = 0;
    for (char c : value) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        mib = mib * 10 + static_cast<std::size_t>(c - '0');
    }
    if (mib < kMinMovieMemoryMiB || mib > kMaxMovieMemoryMiB)
        return std::nullopt;
    return mib << 20;
}

std::string withoutTrailingSlash(std::string value) {
    while (!value.empty() && value.back() == '/')
        value.pop_back();
    return value;
}

// Applies one "key = value" line; false when the line is not one.
bool applySetting(Deployment& d, const std::string& installDir, const std::string& line) {
    // Splits at the first '=', so a value may contain more of them.
    const auto eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string key = trim(line.substr(0, eq));
    const std::string value = trim(line.substr(eq + 1));
    if (key == "download_server" || key == "content_server" || key == "report_server") {
        if (!isServerAddress(key, value))
            return false;
        // Every branch names a string member of d, so the reference binds to the chosen field
        // itself and the assignment below writes into d.
        std::string& field = key == "download_server"  ? d.downloadServer
                             : key == "content_server" ? d.contentServer
                                                       : d.reportServer;
        field = withoutTrailingSlash(value);
        return true;
    }
    if (key == "movie_extension") {
        if (!isMovieExtension(value))
            return false;
        d.movieExtension = value;
        return true;
    }
    if (key == "screen") {
        if (value != "full" && value != "window")
            return false;
        d.screen =
            value == "full" ? platform::ScreenMode::FullScreen : platform::ScreenMode::Window;
        return true;
    }
    if (key == "text") {
        if (value != "large" && value != "normal")
            return false;
        d.largeText = value == "large";
        return true;
    }
    if (key == "speech") {
        if (value != "on" && value != "off")
            return false;
        d.speech = value == "on";
        return true;
    }
    if (key == "movie_memory_mib") {
        const auto bytes = movieMemoryBytes(value);
        if (!bytes)
            return false;
        d.movieMemoryBytes = *bytes;
        return true;
    }
    if (key == "ca_certificate") {
        if (value.empty())
            return false;
        // An absolute path is kept; a relative one is resolved against the install directory, even
        // when the settings come from another folder.
        d.caCertificate = value[0] == '/' ? value : join(installDir, value);
        return true;
    }
    // An unknown key counts as malformed, so one misspelt name makes loadSettings discard the
    // whole file.
    return false;
}

// Reads the settings; on a missing or malformed file nothing of it is used.
void loadSettings(Deployment& d, const std::string& installDir, const std::string& deployDir) {
    const std::string path = join(deployDir, kConfFile);
    const auto lines = readLines(path);
    if (!lines) {
        trace(kTag, "deployment settings missing: " + path);
        return;
    }
    // Starts from the defaults, so a key the file leaves out keeps its default value. When a key
    // appears twice, the later line wins.
    Deployment parsed;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string line = trim((*lines)[i]);
        // Only a line that begins with '#' is a comment; a '#' after a value stays part of the
        // value.
        if (line.empty() || line[0] == '#')
            continue;
        if (!applySetting(parsed, installDir, line)) {
            trace(kTag,
                  "deployment settings malformed at line " + std::to_string(i + 1) + ": " + path);
            return;
        }
    }
    // Copied field by field, without digests, which loadDigests fills. A new setting must be added
    // here as well as in applySetting, or its parsed value is lost.
    d.downloadServer = parsed.downloadServer;
    d.contentServer = parsed.contentServer;
    d.reportServer = parsed.reportServer;
    d.movieExtension = parsed.movieExtension;
    d.caCertificate = parsed.caCertificate;
    d.movieMemoryBytes = parsed.movieMemoryBytes;
    d.screen = parsed.screen;
    d.largeText = parsed.largeText;
    d.speech = parsed.speech;
}

bool isHexDigest(const std::string& text) {
    if (text.size() != 64)
        return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// One sha256sum line: 64 hex digits, a blank, a blank or '*' (binary mode), the key.
bool parseDigestLine(const std::string& line, Digests& digests) {
    // 67 is 64 digits, two separator characters and a key of at least one character. The size test
    // comes first so that the indexing stays within the line.
    if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) {
        return false;
    }
    std::string hex = line.substr(0, 64);
    if (!isHexDigest(hex))
        return false;
    // Lower case is the form Digests promises, and it lets the duplicate check below treat the
    // same digest in either case as equal.
    for (char& c : hex)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string key = line.substr(66);
    // emplace leaves an existing entry alone, so a repeated key passes only when its digest is the
    // same as the first one.
    const auto [it, inserted] = digests.emplace(key, hex);
    return inserted || it->second == hex;
}

void loadDigests(Deployment& d, const std::string& deployDir) {
    const std::string path = join(deployDir, kDigestFile);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        trace(kTag, "pack digests missing: " + path);
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::size_t badLine = 0;
    auto digests = parseDigests(text.str(), &badLine);
    if (!digests) {
        trace(kTag, "pack digests malformed at line " + std::to_string(badLine) + ": " + path);
        return;
    }
    // Reached only after every line has parsed; on the earlier returns d.digests stays empty and
    // digest() gives nullopt for each key.
    d.digests = std::move(*digests);
}

}  // namespace

// Blank lines are skipped but still counted, so the reported number matches the line in the file.
// On success *badLine is not written.
std::optional<Digests> parseDigests(const std::string& text, std::size_t* badLine) {
    Digests digests;
    std::istringstream lines(text);
    std::size_t number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // trim serves only the blank test. The line itself is parsed untrimmed, because its
        // columns are fixed and spaces at its end belong to the key.
        if (trim(line).empty())
            continue;
        if (!parseDigestLine(line, digests)) {
            if (badLine)
                *badLine = number;
            return std::nullopt;
        }
    }
    return digests;
}

std::optional<std::string> Deployment::digest(const std::string& key) const {
    const auto it = digests.find(key);
    if (it == digests.end())
        return std::nullopt;
    return it->second;
}

// An empty deployDir means the deploy folder under installDir. installDir is passed on in both
// cases, since a relative certificate path depends on it.
Deployment Deployment::load(const std::string& installDir, const std::string& deployDir) {
    const std::string folder = deployDir.empty() ? join(installDir, kDeployFolder) : deployDir;
    Deployment d;
    loadSettings(d, installDir, folder);
    loadDigests(d, folder);
    return d;
}

}  // namespace miraty::catalogue
