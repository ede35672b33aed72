// Crash consistency of pack installs: the real app runs in a child process against the
// loopback HTTPS servers, is killed with SIGKILL at a cut point (during the probe, after N
// bytes of the transfer, after the archive is written, between entries, before the pack is
// put in place, before its archive is deleted), and is then started again until it settles.
// After the kill and after the settling run, every pack whose folder exists holds each of its
// files with the pack's bytes; once settled, no archive, staging folder or temporary file is
// left and both shared packs are in place. A kill in the middle of a transfer leaves the bytes
// that had arrived, and the start after it continues that transfer rather than starting it
// again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/files.h"
#include "platform/network.h"
#include "platform/zip_reader.h"
#include "support/processes.h"
#include "support/test_servers.h"

namespace miraty::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLessonPack = "/kalvenor/miraty/olum/f2.zip";
constexpr const char* kTashvighPack = "/kalvenor/miraty/tashvigh.zip";
constexpr int kLesson = 512;

struct CutPoint {
    const char* name;
    enum Kind { Trace, Transfer, Probe } kind;
    std::string text;       // Trace: "tag|line" text; Transfer: the request path
    int count = 1;          // Trace: which occurrence
    std::size_t bytes = 0;  // Transfer: body bytes sent before the kill
    bool lesson = true;     // the first run also downloads science lesson 2
};

std::ostream& operator<<(std::ostream& out, const CutPoint& c) {
    return out << c.name;
}

const std::vector<CutPoint> kCutPoints = {
    {"lesson_probe", CutPoint::Probe, "/"},
    {"lesson_transfer_first_byte", CutPoint::Transfer, kLessonPack, 1, 1},
    {"lesson_transfer_middle", CutPoint::Transfer, kLessonPack, 1, 90000},
    {"lesson_transfer_last_byte", CutPoint::Transfer, kLessonPack, 1, 179734},
    {"lesson_archive_written", CutPoint::Trace, "content|The file is written."},
    {"lesson_before_first_entry", CutPoint::Trace, "content|FILE --->f2/o_f2_a1.mmv"},
    {"lesson_after_two_entries", CutPoint::Trace, "content|FILE --->f2/o_f2_i2.mmv"},
    {"lesson_after_four_entries", CutPoint::Trace, "content|FILE --->f2/o_f2_az1.mmv"},
    {"lesson_before_last_entry", CutPoint::Trace, "content|FILE --->f2/o_f2_az3.mmv"},
    {"lesson_before_put_in_place", CutPoint::Trace, "content|placing f2"},
    {"lesson_before_archive_delete", CutPoint::Trace, "content|removing archive", 3},
    {"shared_transfer_middle", CutPoint::Transfer, kTashvighPack, 1, 130000, false},
    {"shared_archive_written", CutPoint::Trace, "content|DIR  --->tashvigh/", 1, 0, false},
    {"shared_between_entries", CutPoint::Trace, "content|FILE --->tashvigh/t10.mmv", 1, 0, false},
    {"shared_before_put_in_place", CutPoint::Trace, "content|placing tashvigh", 1, 0, false},
    {"shared_before_archive_delete", CutPoint::Trace, "content|removing archive", 1, 0, false},
    {"teaser_before_put_in_place", CutPoint::Trace, "content|placing tizer", 1, 0, false},
};

// The file entries of a served pack: normalised name to bytes.
std::map<std::string, platform::Bytes> packFiles(const std::string& file) {
    std::map<std::string, platform::Bytes> files;
    auto reader = platform::ZipReader::open(file);
    if (!reader)
        return files;
    for (std::size_t i = 0; i < reader->entries().size(); ++i) {
        if (!reader->entries()[i].isDirectory)
            files[reader->entries()[i].name] = reader->inflate(i).value_or(platform::Bytes{});
    }
    return files;
}

class CrashConsistency : public ::testing::TestWithParam<CutPoint> {
  protected:
    void SetUp() override {
        work_ = makeTemporaryDir("miraty-crash");
        storage_ = work_ + "/storage";
        fs::create_directories(storage_);
        servers_ = std::make_unique<TestServers>();
        servers_->writeDeployment(work_ + "/install");
        packs_ = {{"orvane/miraty/tashvigh", kTashvighPack},
                  {"orvane/miraty/tizer", "/kalvenor/miraty/tizer.zip"},
                  {"orvane/miraty/olum/f2", kLessonPack}};
    }
    void TearDown() override {
        servers_.reset();
        std::error_code ec;
        fs::remove_all(work_, ec);
    }

    std::vector<std::string> childArguments(bool lesson, const std::string& killAt, int count) {
        std::vector<std::string> argv = {MIRATY_INSTALL_CHILD, "--storage", storage_,
                                         "--deployment", work_ + "/install"};
        if (lesson) {
            argv.push_back("--lesson");
            argv.push_back(std::to_string(kLesson));
        }
        if (!killAt.empty()) {
            argv.insert(argv.end(), {"--kill-at", killAt, "--count", std::to_string(count)});
        }
        return argv;
    }

    // Runs the child until it ends by itself, or until stopWhen holds and it is killed.
    // "signal N" or "exit N".
    std::string runChild(const std::vector<std::string>& argv, const std::string& log,
                         const std::function<bool()>& stopWhen = nullptr) {
        ChildProcess child(argv, work_ + "/" + log);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (child.running() && std::chrono::steady_clock::now() < end) {
            if (stopWhen && stopWhen()) {
                child.stop(SIGKILL);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (child.running())
            child.stop(SIGKILL);
        return child.endSignal() ? "signal " + std::to_string(child.endSignal())
                                 : "exit " + std::to_string(child.exitCode());
    }

    // The archive's temporary name a transfer cut point's download writes to.
    std::string partOf(const CutPoint& cut) const {
        const std::string archive =
            cut.text == kLessonPack ? "/orvane/miraty/olum/f2.zip" : "/orvane/miraty/tashvigh.zip";
        return platform::Files::temporaryPath(storage_ + archive, "part");
    }
    static std::uintmax_t sizeOf(const std::string& file) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(file, ec);
        return ec ? 0 : size;
    }

    // Every pack whose folder exists holds each of its files with the pack's bytes.
    void expectNoPackHalfInPlace(const std::string& when) {
        SCOPED_TRACE(when);
        for (const auto& [folder, packPath] : packs_) {
            if (!fs::exists(storage_ + "/" + folder))
                continue;
            const std::string parent = fs::path(storage_ + "/" + folder).parent_path().string();
            for (const auto& [name, bytes] : packFiles(servers_->contentDir() + packPath)) {
                const auto stored = platform::Files::read(parent + "/" + name);
                EXPECT_TRUE(stored && *stored == bytes) << folder << ": " << name;
            }
        }
    }

    // Nothing temporary is left: no archive, staging folder or temporary file.
    void expectSettled() {
        for (const auto& e : fs::recursive_directory_iterator(storage_ + "/orvane")) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.find(platform::kTemporaryMark), std::string::npos) << e.path();
            EXPECT_FALSE(name.size() > 4 && name.substr(name.size() - 4) == ".zip") << e.path();
        }
        EXPECT_TRUE(fs::is_directory(storage_ + "/orvane/miraty/tashvigh"));
        EXPECT_TRUE(fs::is_directory(storage_ + "/orvane/miraty/tizer"));
    }

    std::string work_, storage_;
    std::unique_ptr<TestServers> servers_;
    std::vector<std::pair<std::string, std::string>> packs_;
};

TEST_P(CrashConsistency, KilledAndStartedAgainLeavesNoPackHalfInPlace) {
    const CutPoint& cut = GetParam();
    std::function<bool()> stopWhen;
    std::string killAt;
    if (cut.kind == CutPoint::Trace) {
        killAt = cut.text;
    } else if (cut.kind == CutPoint::Transfer) {
        servers_->pauseAfter(cut.text, cut.bytes);
        // Killed once the bytes sent have reached storage.
        stopWhen = [&, part = partOf(cut)] {
            return servers_->pausedAnswers(cut.text) > 0 && sizeOf(part) >= cut.bytes;
        };
    } else {
        // The banner step probes first; the lesson's probe is the second.
        stopWhen = [&] { return servers_->requestCount("/") >= 2; };
    }
    ASSERT_EQ(runChild(childArguments(cut.lesson, killAt, cut.count), "cut.log", stopWhen),
              "signal " + std::to_string(SIGKILL))
        << "the cut point was never reached; see " << work_ << "/cut.log";
    servers_->clearFaults();
    expectNoPackHalfInPlace("after the kill");
    const bool transfer = cut.kind == CutPoint::Transfer;
    if (transfer) {
        EXPECT_EQ(sizeOf(partOf(cut)), cut.bytes);
        EXPECT_TRUE(fs::exists(platform::downloadValidatorPath(partOf(cut))));
    }

    // A lesson whose transfer was cut is downloaded again, as the learner's next tap does.
    ASSERT_EQ(runChild(childArguments(transfer && cut.lesson, "", 1), "settle.log"), "exit 0")
        << "see " << work_ << "/settle.log";
    expectNoPackHalfInPlace("after starting again");
    expectSettled();
    if (transfer) {
        EXPECT_EQ(servers_->rangedRequestCount(cut.text), 1) << "the transfer started again";
    }
}

INSTANTIATE_TEST_SUITE_P(CutPoints, CrashConsistency, ::testing::ValuesIn(kCutPoints),
                         [](const ::testing::TestParamInfo<CutPoint>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace miraty::test
