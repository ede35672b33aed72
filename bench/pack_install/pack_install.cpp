// Lesson pack installation: the app's own path (probe, streaming HTTPS download on the Qt
// network, digest, archive write, extraction, archive removal) against the standard tools
// doing the same work on the same pack from the same loopback server (miraty-devserver, run
// as a separate process so the app's peak memory is its own). Half of the pack's movies are
// compressible and deflated, half incompressible and stored, so inflating is measured too.
//
// Each run installs once through the app and then once through each reference, in pairs:
//   sequential  curl to a file, then `openssl dgst -sha256`, then `unzip`, then rm
//   pipeline    curl | tee archive | openssl dgst -sha256, then `unzip`, then rm
//   curl alone  the transfer only, to /dev/null
// and prints the median over the runs of the paired ratios app / reference, beside the goals,
// and the app's peak resident memory above what it used before the first download.
//
//   bench_pack_install [movie megabytes = 100] [runs = 5]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "common/arguments.h"
#include "content/lesson_markers.h"
#include "content/pack_download.h"
#include "platform/qt/qt_runtime.h"
#include "platform/trace.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kPackPath = "/kalvenor/miraty/olum/f2.zip";
constexpr int kMovies = 10;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// "VmHWM:" or "VmRSS:" of this process, in bytes.
long long statusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::string(key).size())) * 1024;
    }
    return 0;
}

// Before each measured install: what the one before left for storage to write (unzip and tee
// flush nothing) is written now, so no install pays for another's writes.
void settle() {
    ::sync();
}

// Runs command in bash (pipelines fail when any of their tools fails); its exit status.
int run(const std::string& command) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/bash", "bash", "-o", "pipefail", "-c", command.c_str(),
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int rc = 0;
    if (pid < 0 || ::waitpid(pid, &rc, 0) != pid)
        return -1;
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A lesson pack made with the standard zip tool: the odd movies compressible (short words
// drawn at random: deflate takes them to about an eighth), the even ones random bytes (stored).
std::uintmax_t makePack(const fs::path& work, int megabytes) {
    const fs::path src = work / "src";
    fs::create_directories(src / "f2");
    std::mt19937_64 random(5);
    const std::size_t each = static_cast<std::size_t>(megabytes) * 1024 * 1024 / kMovies;
    static const char* const kWords[] = {"star ",  "planet ", "lesson ", "movie ", "frame ",
                                         "sound ", "answer ", "score ",  "page ",  "seek "};
    std::string bytes;
    for (int k = 1; k <= kMovies; ++k) {
        bytes.clear();
        bytes.reserve(each + 16);
        while (bytes.size() < each) {
            const std::uint64_t r = random();
            if (k % 2 == 1) {
                bytes += kWords[r % 10];
            } else {
                bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
            }
        }
        bytes.resize(each);
        std::ofstream(src / "f2" / ("o_f2_a" + std::to_string(k) + ".mmv"), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const fs::path pack = work / "server/kalvenor/miraty/olum/f2.zip";
    fs::create_directories(pack.parent_path());
    if (run("cd '" + src.string() + "' && zip -q -r '" + pack.string() + "' f2") != 0)
        return 0;
    fs::remove_all(src);
    return fs::file_size(pack);
}

int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

bool listening(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return ok;
}

pid_t startServer(const fs::path& work, int httpsPort) {
    const std::string exe = std::string(MIRATY_BIN_DIR) + "/miraty-devserver";
    const std::vector<std::string> args = {exe,
                                           "--install-dir",
                                           (work / "install").string(),
                                           "--content-dir",
                                           (work / "server").string(),
                                           "--state-dir",
                                           (work / "state").string(),
                                           "--https-port",
                                           std::to_string(httpsPort),
                                           "--http-port",
                                           std::to_string(freePort())};
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        std::_Exit(127);
    }
    return pid;
}

// No hub is shown while the benchmark installs: the markers a download changes are not there.
struct NoMarkers : miraty::content::LessonMarkers {
    void dlSwitchAll(int, bool) override {}
    void progSwitchAll(int, bool,
                       std::shared_ptr<const miraty::platform::ProgressSource>) override {}
};

// One install through the app's code path; returns seconds, or a negative value on failure.
double appInstall(miraty::platform::qt::QtRuntime& runtime,
                  const miraty::catalogue::Deployment& deployment,
                  miraty::content::PackDownloads& downloads, const fs::path& storage,
                  bool& failed) {
    fs::remove_all(storage / "orvane");
    failed = false;
    settle();
    const auto start = Clock::now();
    downloads.startDownload(deployment.downloadServer + kPackPath, 512, "olum", "f2.zip");
    while (downloads.running() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const auto end = Clock::now();
    (void)runtime;
    failed = !fs::exists(storage / "orvane/miraty/olum/f2/o_f2_a1.mmv") ||
             fs::exists(storage / "orvane/miraty/olum/f2.zip");
    return seconds(start, end);
}

// The references: each returns seconds, or a negative value when a tool failed.
struct Tools {
    fs::path out;
    std::string curl;  // curl with the server's authority, quiet, failing on HTTP errors
    std::string server;

    std::string zip() const { return (out / "olum/f2.zip").string(); }
    std::string unzipAndRemove() const {
        return "unzip -q -o '" + zip() + "' -d '" + (out / "olum").string() + "' && rm -f '" +
               zip() + "'";
    }
    double timed(const std::string& command) const {
        fs::remove_all(out);
        fs::create_directories(out / "olum");
        settle();
        const auto start = Clock::now();
        const int rc = run(command);
        const double s = seconds(start, Clock::now());
        return rc == 0 ? s : -1;
    }
    std::string probe() const { return curl + " -o /dev/null '" + server + "/' && "; }
    double sequential() const {
        return timed(probe() + curl + " -o '" + zip() + "' '" + server + kPackPath +
                     "' && openssl dgst -sha256 '" + zip() + "' > /dev/null && " +
                     unzipAndRemove());
    }
    double pipeline() const {
        return timed(probe() + curl + " '" + server + kPackPath + "' | tee '" + zip() +
                     "' | openssl dgst -sha256 > /dev/null && " + unzipAndRemove());
    }
    double curlAlone() const { return timed(curl + " -o /dev/null '" + server + kPackPath + "'"); }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    using miraty::tools::Arguments;
    int megabytes = 100;
    int runs = 5;
    const auto exit =
        Arguments("bench_pack_install",
                  "Installs a lesson pack through the app's download path and through "
                  "curl + openssl dgst + unzip, and prints the ratios.")
            .positional("MEGABYTES", "megabytes of movies in the pack (default 100)", megabytes, 1,
                        100000, Arguments::Need::Optional)
            .positional("RUNS", "paired runs, the medians are printed (default 5)", runs, 1, 1000,
                        Arguments::Need::Optional)
            .parseOrExit(argc, argv);
    if (exit)
        return *exit;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "miraty.*=false");
    QGuiApplication app(argc, argv);

    const fs::path work = fs::temp_directory_path() / ("miraty-bench-" + std::to_string(getpid()));
    fs::create_directories(work / "install");
    const std::uintmax_t packBytes = makePack(work, megabytes);
    if (packBytes == 0) {
        std::cerr << "could not make the pack\n";
        return 1;
    }
    const int port = freePort();
    const pid_t server = startServer(work, port);
    const fs::path digests = work / "install/deploy/digests.txt";
    const auto ready = [&] { return listening(port) && fs::exists(digests); };
    for (int i = 0; i < 400 && !ready(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // digests written whole
    if (!ready()) {
        std::cerr << "miraty-devserver did not start\n";
        ::kill(server, SIGTERM);
        return 1;
    }

    miraty::setTraceSink([](std::string_view, std::string_view) {});
    miraty::catalogue::Deployment deployment =
        miraty::catalogue::Deployment::load((work / "install").string());
    const fs::path storage = work / "app";
    miraty::platform::Directories dirs{MIRATY_SHARE_DIR, storage.string() + "/", {}};
    miraty::platform::qt::QtRuntimeOptions options;
    options.caCertificate = deployment.caCertificate;
    miraty::platform::qt::QtRuntime runtime(dirs, options);
    miraty::catalogue::Catalogue catalogue(deployment.movieExtension);
    miraty::platform::Platform& p = runtime.platform();
    NoMarkers markers;
    miraty::content::PackDownloads downloads(p.stage, p.loop, p.network, p.files, catalogue,
                                             deployment, markers);
    const Tools tools{
        work / "tools",
        "curl -s -f --cacert '" + (work / "install/deploy/devserver-ca.pem").string() + "'",
        deployment.downloadServer};

    const long long baseline = statusBytes("VmRSS:");
    std::vector<double> bySequential, byPipeline, byCurl;
    bool failed = false;
    for (int r = 0; r < runs; ++r) {
        bool appFailed = false;
        const double a = appInstall(runtime, deployment, downloads, storage, appFailed);
        const double seq = tools.sequential();
        const double pipe = tools.pipeline();
        const double curl = tools.curlAlone();
        failed = failed || appFailed || seq < 0 || pipe < 0 || curl < 0;
        std::printf("run %d: app %.3f s%s, sequential %.3f s, pipeline %.3f s, curl alone %.3f s\n",
                    r + 1, a, appFailed ? " FAILED" : "", seq, pipe, curl);
        bySequential.push_back(a / seq);
        byPipeline.push_back(a / pipe);
        byCurl.push_back(a / curl);
    }
    const long long peak = statusBytes("VmHWM:");
    const double mb = 1024.0 * 1024.0;
    const double above = static_cast<double>(peak - baseline) / static_cast<double>(packBytes);
    const auto verdict = [](bool ok) { return ok ? "ok" : "MISSED"; };
    std::printf("pack: %.1f MB (%d movies of %.1f MB, half deflated)\n", packBytes / mb, kMovies,
                megabytes / double(kMovies));
    std::printf("medians of %d paired ratios, app / reference:\n", runs);
    std::printf("  sequential tools (curl, openssl dgst, unzip): %.2fx\n", median(bySequential));
    std::printf("  curl | tee | openssl dgst, then unzip:         %.2fx (goal <= 0.7x) %s\n",
                median(byPipeline), verdict(median(byPipeline) <= 0.7));
    std::printf("  curl alone to /dev/null:                      %.2fx (goal <= 1.3x) %s\n",
                median(byCurl), verdict(median(byCurl) <= 1.3));
    std::printf(
        "peak memory VmHWM %.1f MB; above the %.1f MB before the first download: %.1f MB = %.2fx "
        "pack (goal <= 1.3x) %s\n",
        peak / mb, baseline / mb, (peak - baseline) / mb, above, verdict(above <= 1.3));

    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    fs::remove_all(work);
    return failed ? 1 : 0;
}
