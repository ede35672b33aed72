// Lesson pack installation: the app's own path (probe, HTTPS download streamed to storage on
// libcurl, digest, archive rename, extraction on the background thread, archive removal)
// against curl alone doing the transfer, on the same pack from the same loopback server
// (miraty-devserver, run as a separate process so the app's memory is its own, keeping
// connections alive between requests as a production server does). Half of a
// pack's movies are compressible and deflated, half incompressible and stored.
//
// It prints, each beside its goal:
//   memory      peak resident memory above the level before the install, for 16, 100 and
//               512 MB packs (the peak is reset before each)
//   smoothness  the longest gap between two display updates while the 100 MB pack installs
//               (a progress bar asks for an update at every display period)
//   links       app / curl alone through a loopback CONNECT proxy pacing what it relays at
//               2 MB/s (16 MB pack) and 10 MB/s (100 MB pack) with 50 ms latency each way,
//               and straight on loopback (100 MB pack): medians of paired runs
//   resume      the proxy cuts the connection at 90 % of the 100 MB pack; the bytes the app's
//               next download relays, beside curl -C - doing the same
//
//   bench_pack_install [runs = 3]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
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
#include "content/lesson_library.h"
#include "content/pack_download.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/qt_runtime.h"
#include "platform/trace.h"
#include "support/connect_proxy.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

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
std::uintmax_t makePack(const fs::path& work, int megabytes, const std::string& packPath) {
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
    const fs::path pack = work / ("server" + packPath);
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
                                           std::to_string(freePort()),
                                           "--keep-alive",
                                           "5"};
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

// Runs the event loop for ms of real time, blocking between events as the app's loop does.
void runFor(int ms) {
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
}

// When the last pack's transfer ended and its digest held: the install's line after the
// archive's rename, seen on the background thread.
std::atomic<Clock::rep> transferEnded{0};

void watchTransferEnds() {
    miraty::setTraceSink([](std::string_view, std::string_view line) {
        if (line == "The file is written.")
            transferEnded = Clock::now().time_since_epoch().count();
    });
}

// One install through the app's code path; returns seconds (failed set when it did not
// install), and in afterTransfer the seconds from the transfer's end to the install's.
double appInstall(miraty::content::PackDownloads& downloads, const std::string& address,
                  const fs::path& storage, bool& failed, double* afterTransfer = nullptr) {
    fs::remove_all(storage / "orvane");
    failed = false;
    settle();
    transferEnded = 0;
    const auto start = Clock::now();
    downloads.startDownload(address, 512, "olum", "f2.zip");
    while (downloads.running() > 0)
        runFor(10);
    const auto end = Clock::now();
    failed = !fs::exists(storage / "orvane/miraty/olum/f2/o_f2_a1.mmv") ||
             fs::exists(storage / "orvane/miraty/olum/f2.zip") || transferEnded == 0;
    if (afterTransfer)
        *afterTransfer = seconds(Clock::time_point(Clock::duration(transferEnded.load())), end);
    return seconds(start, end);
}

// Resets the peak resident size to the present one.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Sets or clears https_proxy for the app's transfers (libcurl reads it at each transfer).
void useProxy(const std::string& address) {
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    if (address.empty())
        unsetenv("https_proxy");
    else
        setenv("https_proxy", address.c_str(), 1);
}

// The reference: curl alone, the transfer only. Returns seconds, or a negative value when it
// failed.
struct Tools {
    fs::path out;
    std::string curl;  // curl with the server's authority, quiet, failing on HTTP errors
    std::string server;

    double timed(const std::string& command) const {
        fs::remove_all(out);
        fs::create_directories(out);
        settle();
        const auto start = Clock::now();
        const int rc = run(command);
        const double s = seconds(start, Clock::now());
        return rc == 0 ? s : -1;
    }
    std::string proxied(const std::string& proxy) const {
        return proxy.empty() ? "" : "https_proxy='" + proxy + "' ";
    }
    double curlAlone(const std::string& path, const std::string& proxy = {}) const {
        return timed(proxied(proxy) + curl + " -o /dev/null '" + server + path + "'");
    }
    double curlToStorage(const std::string& path) const {
        return timed(curl + " -o '" + (out / "pack.zip").string() + "' '" + server + path + "'");
    }
    // To a file, optionally continuing it (-C -); the exit status.
    int curlToFile(const std::string& path, const std::string& proxy, bool resume) const {
        return run(proxied(proxy) + curl + (resume ? " -C -" : "") + " -o '" +
                   (out / "pack.zip").string() + "' '" + server + path + "'");
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    using miraty::tools::Arguments;
    int runs = 3;
    const auto exit =
        Arguments("bench_pack_install",
                  "Installs lesson packs through the app's download path and through curl "
                  "alone, on loopback and through a pacing proxy, and prints the figures.")
            .positional("RUNS", "paired runs, the medians are printed (default 3)", runs, 1, 1000,
                        Arguments::Need::Optional)
            .parseOrExit(argc, argv);
    if (exit)
        return *exit;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "miraty.*=false");
    QGuiApplication app(argc, argv);

    const fs::path work = fs::temp_directory_path() / ("miraty-bench-" + std::to_string(getpid()));
    fs::create_directories(work / "install");
    // Pack sizes; the movies are 16/9 of that (half of them deflate to an eighth).
    struct Pack {
        int megabytes;
        std::string path;
        std::uintmax_t bytes = 0;
    };
    std::vector<Pack> packs = {{16, "/kalvenor/miraty/olum/f3.zip"},
                               {100, "/kalvenor/miraty/olum/f2.zip"},
                               {512, "/kalvenor/miraty/olum/f4.zip"}};
    for (Pack& pack : packs) {
        pack.bytes = makePack(work, pack.megabytes * 16 / 9, pack.path);
        if (pack.bytes == 0) {
            std::cerr << "could not make the packs\n";
            return 1;
        }
    }
    const Pack& small = packs[0];
    const Pack& medium = packs[1];
    const int port = freePort();
    const pid_t server = startServer(work, port);
    const fs::path digests = work / "install/deploy/digests.txt";
    const auto ready = [&] { return listening(port) && fs::exists(digests); };
    for (int i = 0; i < 1200 && !ready(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // digests written whole
    if (!ready()) {
        std::cerr << "miraty-devserver did not start\n";
        ::kill(server, SIGTERM);
        return 1;
    }

    watchTransferEnds();
    miraty::catalogue::Deployment deployment =
        miraty::catalogue::Deployment::load((work / "install").string());
    const fs::path storage = work / "app";
    miraty::platform::Directories dirs{MIRATY_SHARE_DIR, storage.string() + "/", {}};
    miraty::platform::qt::QtRuntimeOptions options;
    options.caCertificate = deployment.caCertificate;
    miraty::platform::qt::QtRuntime runtime(dirs, options);
    miraty::catalogue::Catalogue catalogue(deployment.movieExtension);
    miraty::platform::Platform& p = runtime.platform();
    // No hub is shown while the benchmark installs: the library's states are drawn nowhere.
    miraty::content::LessonLibrary library(p.files, catalogue);
    miraty::content::PackDownloads downloads(p.stage, p.loop, p.network, p.files, catalogue,
                                             deployment, library);
    const Tools tools{
        work / "tools",
        "curl -s -f --cacert '" + (work / "install/deploy/devserver-ca.pem").string() + "'",
        deployment.downloadServer};
    const double mb = 1024.0 * 1024.0;
    const auto verdict = [](bool ok) { return ok ? "ok" : "MISSED"; };
    bool failed = false;

    // --- memory ---
    std::printf("memory: peak resident above the level before the install\n");
    for (const Pack& pack : packs) {
        bool appFailed = false;
        settle();
        resetPeak();
        const long long before = statusBytes("VmRSS:");
        appInstall(downloads, deployment.downloadServer + pack.path, storage, appFailed);
        const long long above = statusBytes("VmHWM:") - before;
        failed = failed || appFailed;
        std::printf("  %4d MB pack (%.1f MB): %.1f MiB%s (goal < 16 MiB) %s\n", pack.megabytes,
                    pack.bytes / mb, above / mb, appFailed ? " FAILED" : "",
                    verdict(!appFailed && above < 16 * 1024 * 1024));
    }

    // --- loopback, with the display updates watched ---
    miraty::platform::qt::QtEventLoop& loop = runtime.loop();
    if (loop.usingFrameSignal())
        std::printf("(display updates follow the window's frames)\n");
    std::vector<std::int64_t> updateStarts;
    loop.setUpdateObserver(
        [&](std::int64_t start, std::int64_t) { updateStarts.push_back(start); });
    loop.attachDisplayUpdate(
        "bench-progress", [] {}, [] { return true; });
    std::vector<double> onLoopback, toStorage, loopbackTails;
    double longestGapMs = 0;
    for (int r = 0; r < runs; ++r) {
        bool appFailed = false;
        updateStarts.clear();
        double tail = 0;
        const double a = appInstall(downloads, deployment.downloadServer + medium.path, storage,
                                    appFailed, &tail);
        if (updateStarts.size() < 2)
            std::printf("  (%zu display updates ran during the install)\n", updateStarts.size());
        for (std::size_t i = 1; i < updateStarts.size(); ++i)
            longestGapMs = std::max(longestGapMs, (updateStarts[i] - updateStarts[i - 1]) / 1e6);
        const double curl = tools.curlAlone(medium.path);
        const double toFile = tools.curlToStorage(medium.path);
        failed = failed || appFailed || curl < 0;
        std::printf(
            "loopback run %d: app %.3f s%s (install after the transfer %.3f s), curl alone "
            "%.3f s, curl to a file %.3f s\n",
            r + 1, a, appFailed ? " FAILED" : "", tail, curl, toFile);
        onLoopback.push_back(a / curl);
        loopbackTails.push_back(tail);
        toStorage.push_back(a / toFile);
    }
    loop.detachDisplayUpdate("bench-progress");
    loop.setUpdateObserver({});

    // --- paced links ---
    struct Link {
        double megabytesPerSecond;
        const Pack& pack;
        std::vector<double> ratios;
        std::vector<double> tails;
    };
    std::vector<Link> links = {{2, small, {}, {}}, {10, medium, {}, {}}};
    for (Link& link : links) {
        miraty::test::ConnectProxy::Options paced;
        paced.bytesPerSecond = link.megabytesPerSecond * 1e6;
        paced.latency = std::chrono::milliseconds(50);
        miraty::test::ConnectProxy proxy(paced);
        for (int r = 0; r < runs; ++r) {
            bool appFailed = false;
            double tail = 0;
            useProxy(proxy.address());
            const double a = appInstall(downloads, deployment.downloadServer + link.pack.path,
                                        storage, appFailed, &tail);
            useProxy("");
            const double curl = tools.curlAlone(link.pack.path, proxy.address());
            failed = failed || appFailed || curl < 0;
            std::printf(
                "%.0f MB/s run %d (%d MB pack): app %.3f s%s (install after the transfer "
                "%.3f s), curl alone %.3f s\n",
                link.megabytesPerSecond, r + 1, link.pack.megabytes, a, appFailed ? " FAILED" : "",
                tail, curl);
            link.ratios.push_back(a / curl);
            link.tails.push_back(tail);
        }
    }

    // --- resume after a cut at 90 % ---
    miraty::test::ConnectProxy cutting;
    const std::int64_t cutAt = static_cast<std::int64_t>(medium.bytes * 9 / 10);
    const auto retried = [&](const std::function<bool()>& first,
                             const std::function<bool()>& again) {
        cutting.setCutAfter(cutAt);
        const bool firstOk = first();
        cutting.setCutAfter(-1);
        const std::int64_t before = cutting.bytesRelayed();
        const bool againOk = again();
        return std::make_pair(!firstOk && againOk, cutting.bytesRelayed() - before);
    };
    fs::remove_all(storage / "orvane");
    useProxy(cutting.address());
    const auto [appResumed, appRetryBytes] = retried(
        [&] {
            bool appFailed = false;
            downloads.startDownload(deployment.downloadServer + medium.path, 512, "olum", "f2.zip");
            while (downloads.running() > 0)
                runFor(10);
            appFailed = !fs::exists(storage / "orvane/miraty/olum/f2/o_f2_a1.mmv");
            return !appFailed;
        },
        [&] {
            downloads.startDownload(deployment.downloadServer + medium.path, 512, "olum", "f2.zip");
            while (downloads.running() > 0)
                runFor(10);
            return fs::exists(storage / "orvane/miraty/olum/f2/o_f2_a1.mmv");
        });
    useProxy("");
    fs::remove_all(tools.out);
    fs::create_directories(tools.out);
    const auto [curlResumed, curlRetryBytes] =
        retried([&] { return tools.curlToFile(medium.path, cutting.address(), false) == 0; },
                [&] { return tools.curlToFile(medium.path, cutting.address(), true) == 0; });
    failed = failed || !appResumed || !curlResumed;

    std::printf("\nmedians of %d paired ratios, app (whole install) / curl alone (transfer):\n",
                runs);
    for (const Link& link : links) {
        std::printf(
            "  %2.0f MB/s, 50 ms each way, %3d MB pack: %.3fx (goal <= 1.03x) %s; install after "
            "the transfer %.3f s\n",
            link.megabytesPerSecond, link.pack.megabytes, median(link.ratios),
            verdict(median(link.ratios) <= 1.03), median(link.tails));
    }
    std::printf("  loopback, %d MB pack:                    %.3fx (goal <= 1.5x) %s\n",
                medium.megabytes, median(onLoopback), verdict(median(onLoopback) <= 1.5));
    std::printf(
        "    (against curl writing the pack to a file: %.3fx; the remainder is the install after "
        "the transfer, %.3f s: unpacking the pack's movies and flushing them, which the digest "
        "test must precede, and the probe)\n",
        median(toStorage), median(loopbackTails));
    std::printf(
        "longest gap between display updates while installing: %.1f ms (goal <= 33 ms) %s\n",
        longestGapMs, verdict(longestGapMs <= 33.4));
    std::printf(
        "resume after a cut at 90 %% of %.1f MB: the app's retry relayed %.1f MB%s (goal "
        "<= 11 MB) %s; curl -C - relayed %.1f MB%s\n",
        medium.bytes / mb, appRetryBytes / mb, appResumed ? "" : " (FAILED)",
        verdict(appResumed && appRetryBytes <= 11 * 1024 * 1024), curlRetryBytes / mb,
        curlResumed ? "" : " (FAILED)");

    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    fs::remove_all(work);
    return failed ? 1 : 0;
}
