#pragma once
// Deployment data shipped in the install directory (or in a folder of its own, such as one a
// development server writes: $MIRATY_DEPLOY_DIR), read once at start-up:
//   deploy/miraty.conf   key = value lines: download_server, content_server, report_server
//                        (base addresses without a trailing slash), movie_extension (".mmv"),
//                        ca_certificate (optional, a PEM file relative to the install directory),
//                        screen (optional: "full" for the whole screen, "window" for a window;
//                        without it the session decides, see platform/screen_mode.h),
//                        text (optional: "large" scales every text by 1.3, "normal"),
//                        speech (optional: "on" says the focused control and every message
//                        by itself, "off", the default),
//                        movie_memory_mib (optional, the memory a movie's process may use, in
//                        MiB, 64 to 4096; 512 when not set)
//   deploy/digests.txt   "sha256-hex  key" lines as sha256sum writes them; the key is a pack
//                        address path ("/kalvenor/miraty/olum/f2.zip") or a movie path under
//                        app-private storage ("orvane/miraty/olum/f2/o_f2_a1.mmv")
// A missing or malformed file is one diagnostic line; the app then starts without network
// features (empty addresses) and with no digests, so every pack is refused.
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "platform/screen_mode.h"

namespace miraty::catalogue {

inline constexpr const char* kDefaultMovieExtension = ".mmv";
inline constexpr std::size_t kDefaultMovieMemoryMiB = 512;
inline constexpr std::size_t kMinMovieMemoryMiB = 64;
inline constexpr std::size_t kMaxMovieMemoryMiB = 4096;

// Expected digests by key: lower-case hex SHA-256.
using Digests = std::map<std::string, std::string>;

// The digests of a digests file's text: one "sha256-hex  key" line per key as sha256sum writes
// them (also "sha256-hex *key"), blank lines ignored, upper-case hex read as lower case.
// nullopt when a line is malformed or names a key twice with two digests; *badLine (when
// given) then holds that line's number, from 1.
std::optional<Digests> parseDigests(const std::string& text, std::size_t* badLine = nullptr);

struct Deployment {
    std::string downloadServer;  // "https://127.0.0.1:8443"
    std::string contentServer;
    std::string reportServer;  // "http://127.0.0.1:8080"
    std::string movieExtension = kDefaultMovieExtension;
    std::string caCertificate;  // absolute path, empty when none
    std::size_t movieMemoryBytes = kDefaultMovieMemoryMiB << 20;
    platform::ScreenMode screen = platform::ScreenMode::Session;
    bool largeText = false;  // every text 1.3 times its size
    bool speech = false;     // focus and messages spoken by themselves
    Digests digests;

    bool hasNetwork() const { return !downloadServer.empty(); }
    // The expected digest for a key, or nullopt: a missing digest refuses the file.
    std::optional<std::string> digest(const std::string& key) const;

    // Reads both files from deployDir, by default installDir's deploy/ (a relative
    // ca_certificate is relative to installDir all the same); never fails, see above.
    static Deployment load(const std::string& installDir, const std::string& deployDir = {});
};

}  // namespace miraty::catalogue
