// Lesson pack installation: the app's own path (probe, streaming HTTPS download on the Qt
// network, digest, archive write, extraction, archive removal) against curl, then
// `openssl dgst -sha256`, then `unzip` doing the same work on the same pack from the same
// loopback server (miraty-devserver, run as a separate process so the app's peak memory is
// its own). Prints the best of several runs of each, their ratio, and the app's peak resident
// memory (VmHWM) against the pack size.
//
//   bench_pack_install [pack megabytes = 100] [runs = 3]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QGuiApplication>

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
#include "content/pack_download.h"
#include "platform/qt/qt_runtime.h"
#include "platform/trace.h"
#include "progress/database.h"
#include "shell/context.h"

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

int run(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A lesson pack of incompressible movies, made with the standard zip tool.
std::uintmax_t makePack(const fs::path& work, int megabytes) {
    const fs::path src = work / "src";
    fs::create_directories(src / "f2");
    std::mt19937_64 random(5);
    const std::size_t each = static_cast<std::size_t>(megabytes) * 1024 * 1024 / kMovies;
    std::vector<std::uint64_t> block(each / 8);
    for (int k = 1; k <= kMovies; ++k) {
        for (auto& word : block)
            word = random();
        std::ofstream(src / "f2" / ("o_f2_a" + std::to_string(k) + ".mmv"), std::ios::binary)
            .write(reinterpret_cast<const char*>(block.data()),
                   static_cast<std::streamsize>(block.size() * 8));
    }
    const fs::path pack = work / "server/kalvenor/miraty/olum/f2.zip";
    fs::create_directories(pack.parent_path());
    if (run("cd '" + src.string() + "' && zip -q -r '" + pack.string() + "' f2") != 0)
        return 0;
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

// One install through the app's code path; returns seconds, or a negative value on failure.
double appInstall(miraty::platform::qt::QtRuntime& runtime, miraty::shell::Context& ctx,
                  miraty::content::PackDownloads& downloads, const fs::path& storage,
                  bool& failed) {
    fs::remove_all(storage / "orvane");
    failed = false;
    const auto start = Clock::now();
    downloads.startDownload(ctx.deployment.downloadServer + kPackPath, 512, "olum", "f2.zip");
    while (downloads.running() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const auto end = Clock::now();
    (void)runtime;
    failed = !fs::exists(storage / "orvane/miraty/olum/f2/o_f2_a1.mmv") ||
             fs::exists(storage / "orvane/miraty/olum/f2.zip");
    return seconds(start, end);
}

double toolsInstall(const fs::path& work, const std::string& server, const std::string& ca,
                    double parts[3]) {
    const fs::path out = work / "tools";
    fs::remove_all(out);
    fs::create_directories(out / "olum");
    const std::string zip = (out / "olum/f2.zip").string();
    const auto t0 = Clock::now();
    run("curl -s -f --cacert '" + ca + "' -o /dev/null '" + server + "/'");
    run("curl -s -f --cacert '" + ca + "' -o '" + zip + "' '" + server + kPackPath + "'");
    const auto t1 = Clock::now();
    run("openssl dgst -sha256 '" + zip + "' > /dev/null");
    const auto t2 = Clock::now();
    run("unzip -q -o '" + zip + "' -d '" + (out / "olum").string() + "' && rm -f '" + zip + "'");
    const auto t3 = Clock::now();
    parts[0] = seconds(t0, t1);
    parts[1] = seconds(t1, t2);
    parts[2] = seconds(t2, t3);
    return seconds(t0, t3);
}

}  // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 100;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    miraty::progress::Database database((fs::path(dirs.install) / "db/brimo.idf").string(),
                                        (storage / "db/brimo.idf").string());
    miraty::shell::ShellState state;
    miraty::shell::Context ctx{runtime.platform(), catalogue, deployment, database, state, {}};
    miraty::content::PackDownloads downloads(ctx);

    const long long baseline = statusBytes("VmRSS:");
    double appBest = 1e9, toolsBest = 1e9, best[3] = {0, 0, 0};
    bool anyFailed = false;
    for (int r = 0; r < runs; ++r) {
        bool failed = false;
        const double a = appInstall(runtime, ctx, downloads, storage, failed);
        anyFailed = anyFailed || failed;
        double parts[3];
        const double t = toolsInstall(work, deployment.downloadServer,
                                      (work / "install/deploy/devserver-ca.pem").string(), parts);
        std::printf("run %d: app %.3f s%s, tools %.3f s (curl %.3f, openssl %.3f, unzip %.3f)\n",
                    r + 1, a, failed ? " FAILED" : "", t, parts[0], parts[1], parts[2]);
        appBest = std::min(appBest, a);
        if (t < toolsBest) {
            toolsBest = t;
            std::copy(parts, parts + 3, best);
        }
    }
    const long long peak = statusBytes("VmHWM:");
    const double mb = 1024.0 * 1024.0;
    std::printf("pack: %.1f MB\n", packBytes / mb);
    std::printf("app best: %.3f s, tools best: %.3f s (curl %.3f + openssl %.3f + unzip %.3f)\n",
                appBest, toolsBest, best[0], best[1], best[2]);
    std::printf("time ratio app/tools: %.2fx (goal <= 1.0x)\n", appBest / toolsBest);
    std::printf(
        "peak memory VmHWM: %.1f MB = %.2fx pack; above the %.1f MB before the first "
        "download: %.1f MB = %.2fx pack (goal <= 2.5x)\n",
        peak / mb, peak / double(packBytes), baseline / mb, (peak - baseline) / mb,
        (peak - baseline) / double(packBytes));

    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    fs::remove_all(work);
    return anyFailed ? 1 : 0;
}
