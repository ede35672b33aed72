// Deployment data read from the install directory: settings and pack digests.
#include <gtest/gtest.h>

#include "catalogue/deployment.h"
#include "core_fixtures.h"

namespace miraty::catalogue {
namespace {

using test::TempFolder;
using test::TraceLines;
using test::writeText;

// Both digests have the accepted length of 64 hex digits, and they differ, so a lookup that
// returned the wrong entry would show.
const std::string kDigestA(64, 'a');
const std::string kDigestB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(Deployment, Settings) {
    struct Row {
        const char* name;
        std::optional<std::string> conf;  // nullopt: no file
        // What load() must yield. In ca, a leading "<install>" stands for the temporary folder,
        // whose path is not known until the row runs.
        std::string download, content, report, extension, ca;
        int traceLines;
    };
    const std::vector<Row> rows = {
        {"complete",
         "# deployment\n"
         "download_server = https://127.0.0.1:8443/\n"
         "content_server=https://127.0.0.1:8444\n"
         "\n"
         "report_server = http://127.0.0.1:8080\r\n"
         "movie_extension = .mmv2\n"
         "ca_certificate = deploy/ca.pem\n",
         "https://127.0.0.1:8443", "https://127.0.0.1:8444", "http://127.0.0.1:8080", ".mmv2",
         "<install>/deploy/ca.pem", 0},
        {"missing file", std::nullopt, "", "", "", ".mmv", "", 1},
        {"line without a value", "download_server = https://a\nmovie_extension\n", "", "", "",
         ".mmv", "", 1},
        {"unknown key", "download_server = https://a\ncolour = blue\n", "", "", "", ".mmv", "", 1},
        {"address without scheme", "download_server = 127.0.0.1:8443\n", "", "", "", ".mmv", "", 1},
        {"extension with a path", "movie_extension = ./../x\n", "", "", "", ".mmv", "", 1},
        {"only some keys", "report_server = http://r\n", "", "", "http://r", ".mmv", "", 0},
        {"packs over plain http", "download_server = http://a\n", "", "", "", ".mmv", "", 1},
        {"pages over plain http", "content_server = http://a\n", "", "", "", ".mmv", "", 1},
        {"scheme only", "download_server = https://\n", "", "", "", ".mmv", "", 1},
        {"screen of unknown kind", "report_server = http://r\nscreen = big\n", "", "", "", ".mmv",
         "", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TempFolder install;
        if (r.conf)
            writeText(install / "deploy/miraty.conf", *r.conf);
        // An empty digest list loads without a trace line while a missing one costs a line, so
        // writing it here keeps the count below about the settings alone. It also creates the
        // deploy folder in the row that has no settings file.
        writeText(install / "deploy/digests.txt", "");
        // Must exist before load() runs, since lines are collected only during its lifetime.
        TraceLines trace;
        const Deployment d = Deployment::load(install.path());
        EXPECT_EQ(d.downloadServer, r.download);
        EXPECT_EQ(d.contentServer, r.content);
        EXPECT_EQ(d.reportServer, r.report);
        EXPECT_EQ(d.movieExtension, r.extension);
        std::string ca = r.ca;
        // The marker is 9 characters long, so "<install>/deploy/ca.pem" becomes the install path
        // followed by "/deploy/ca.pem".
        if (ca.rfind("<install>", 0) == 0)
            ca = install.path() + ca.substr(9);
        EXPECT_EQ(d.caCertificate, ca);
        // Only the download server counts as network: the row that sets just report_server expects
        // false.
        EXPECT_EQ(d.hasNetwork(), !r.download.empty());
        EXPECT_EQ(static_cast<int>(trace.lines().size()), r.traceLines);
    }
}

TEST(Deployment, ScreenSetting) {
    struct Row {
        std::optional<std::string> line;  // nullopt: no screen line
        platform::ScreenMode screen;
        int traceLines;
    };
    // Values match by exact case, so "Full" is refused although "full" is accepted. Session is the
    // result both for an absent line and for a refused one; the trace count tells the two apart.
    const std::vector<Row> rows = {
        {std::nullopt, platform::ScreenMode::Session, 0},
        {"screen = full", platform::ScreenMode::FullScreen, 0},
        {"screen=window", platform::ScreenMode::Window, 0},
        {"screen = Full", platform::ScreenMode::Session, 1},
        {"screen =", platform::ScreenMode::Session, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line.value_or("no line"));
        TempFolder install;
        // The valid download_server gives hasNetwork() something to report, which shows whether
        // the file was used. Without a screen line an empty line is written, and that is accepted.
        writeText(install / "deploy/miraty.conf",
                  "download_server = https://a\n" + r.line.value_or("") + "\n");
        writeText(install / "deploy/digests.txt", "");
        TraceLines trace;
        const Deployment d = Deployment::load(install.path());
        EXPECT_EQ(d.screen, r.screen);
        // A bad line leaves the whole file unused, as for every other setting.
        EXPECT_EQ(d.hasNetwork(), r.traceLines == 0);
        EXPECT_EQ(static_cast<int>(trace.lines().size()), r.traceLines);
    }
}

TEST(Deployment, Digests) {
    struct Row {
        const char* name;
        std::optional<std::string> file;
        std::vector<std::pair<std::string, std::string>> expected;  // key, digest
        int traceLines;
    };
    // The digest is followed by two blanks, or by a blank and "*", and the key is kept as written,
    // with or without a leading slash. Two keys may share a digest, but one key with two digests
    // is refused. One bad line empties the whole list: the short digest also discards the valid
    // "/x.zip" entry after it.
    const std::vector<Row> rows = {
        {"sha256sum lines",
         kDigestA + "  /kalvenor/miraty/olum/f2.zip\n" + kDigestB +
             " */kalvenor/miraty/tizer.zip\n\n" + kDigestB +
             "  orvane/miraty/olum/f2/o_f2_a1.mmv\n",
         {{"/kalvenor/miraty/olum/f2.zip", kDigestA},
          {"/kalvenor/miraty/tizer.zip", kDigestB},
          {"orvane/miraty/olum/f2/o_f2_a1.mmv", kDigestB}},
         0},
        {"upper-case digits are read as lower case",
         std::string(64, 'F') + "  /kalvenor/miraty/tashvigh.zip\n",
         {{"/kalvenor/miraty/tashvigh.zip", std::string(64, 'f')}},
         0},
        {"missing file", std::nullopt, {}, 1},
        {"short digest", "abc  /kalvenor/miraty/olum/f2.zip\n" + kDigestA + "  /x.zip\n", {}, 1},
        {"one blank only", kDigestA + " /kalvenor/miraty/olum/f2.zip\n", {}, 1},
        {"not hex", std::string(64, 'g') + "  /kalvenor/miraty/olum/f2.zip\n", {}, 1},
        {"one key, two digests", kDigestA + "  /k.zip\n" + kDigestB + "  /k.zip\n", {}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TempFolder install;
        // Valid settings add no trace line, so the count below comes from the digest list alone.
        writeText(install / "deploy/miraty.conf", "download_server = https://d\n");
        if (r.file)
            writeText(install / "deploy/digests.txt", *r.file);
        TraceLines trace;
        const Deployment d = Deployment::load(install.path());
        // The loop below looks up only expected keys; the size is what reveals an extra entry, or
        // one left over from a refused list.
        EXPECT_EQ(d.digests.size(), r.expected.size());
        for (const auto& [key, digest] : r.expected)
            EXPECT_EQ(d.digest(key), digest) << key;
        // No row lists f3.zip, so an unknown key must give nullopt from a filled list and an empty
        // one alike.
        EXPECT_EQ(d.digest("/kalvenor/miraty/olum/f3.zip"), std::nullopt);
        EXPECT_EQ(static_cast<int>(trace.lines().size()), r.traceLines);
        EXPECT_EQ(d.downloadServer, "https://d");  // settings are read regardless
    }
}

}  // namespace
}  // namespace miraty::catalogue
