#include "content/pack_download.h"

#include <utility>

#include "content/lesson_leftovers.h"
#include "content/message_box.h"
#include "content/pack_install.h"
#include "platform/trace.h"

namespace miraty::content {
namespace {

constexpr const char* kTag = "content";

// Splits an https address into its origin ("https://host:port") and path ("/kalvenor/...").
// A bare path is taken on the deployment's download server.
std::pair<std::string, std::string> splitAddress(const std::string& address,
                                                 const std::string& downloadServer) {
    if (!address.empty() && address.front() == '/')
        return {downloadServer, address};
    const auto scheme = address.find("://");
    if (scheme == std::string::npos)
        return {"", address};
    const auto path = address.find('/', scheme + 3);
    if (path == std::string::npos)
        return {address, "/"};
    return {address.substr(0, path), address.substr(path)};
}

}  // namespace

struct PackDownloads::Job {
    std::string address;    // full https address of the pack
    std::string digestKey;  // the address's path
    int lessonId = 0;
    std::string subjectFolder;  // under the storage root
    std::string packName;
    // The archive's temporary name the transfer writes to. A second download of a pack already
    // on its way writes to a name of its own, which is not continued after a break.
    std::string part;
    bool privatePart = false;
    std::shared_ptr<platform::Download> stream;
    bool finished = false;  // its last handler has run
};

PackDownloads::PackDownloads(platform::Stage& stage, platform::EventLoop& loop,
                             platform::Network& network, const platform::Files& files,
                             const catalogue::Catalogue& catalogue,
                             const catalogue::Deployment& deployment, LessonLibrary& library,
                             PackLimits limits)
    : stage_(stage),
      loop_(loop),
      network_(network),
      files_(files),
      catalogue_(catalogue),
      deployment_(deployment),
      library_(library),
      limits_(limits) {}

PackDownloads::~PackDownloads() {
    *alive_ = false;
    for (auto& [key, job] : jobs_) {
        if (job->stream)
            job->stream->abort();
    }
}

void PackDownloads::startDownload(const std::string& packAddress, int lessonId,
                                  const std::string& subjectFolder, const std::string& packName) {
    // Without a download server no lesson can come: it is not available, nothing is tried.
    if (!deployment_.hasNetwork()) {
        trace(kTag, "lesson " + std::to_string(lessonId) + " not available: no download server");
        flashMsg(stage_, loop_, kNotSetUpMessage);
        return;
    }
    auto job = std::make_unique<Job>();
    auto [origin, path] = splitAddress(packAddress, deployment_.downloadServer);
    job->address = origin + path;
    job->digestKey = path;
    job->lessonId = lessonId;
    job->subjectFolder = subjectFolder;
    job->packName = packName;

    const JobKey key = nextKey_++;
    const std::string probeUrl = origin + "/";
    jobs_.emplace(key, std::move(job));

    if (origin.empty()) {
        // No download server configured: the same as one that does not answer.
        loop_.post([this, key, alive = std::weak_ptr<bool>(alive_)] {
            if (auto a = alive.lock(); a && *a)
                probeAnswered(key, false);
        });
        return;
    }
    network_.probe(probeUrl, kProbeTimeoutMs,
                   [this, key, alive = std::weak_ptr<bool>(alive_)](bool reachable) {
                       if (auto a = alive.lock(); a && *a) {
                           probeAnswered(key, reachable);
                       }
                   });
}

void PackDownloads::probeAnswered(JobKey key, bool reachable) {
    const auto it = jobs_.find(key);
    if (it == jobs_.end())
        return;
    Job& job = *it->second;
    if (!reachable) {
        flashMsg(stage_, loop_, kNoConnectionMessage);
        release(key);
        return;
    }
    platform::DownloadHandlers handlers;
    handlers.completed = [this, key](platform::Bytes) { transferCompleted(key); };
    handlers.failed = [this, key](const std::string& error) { transferFailed(key, error); };
    job.part = platform::Files::temporaryPath(archivePath(job), "part");
    for (const auto& [other, running] : jobs_)
        if (other != key && !running->finished && running->part == job.part) {
            job.part =
                platform::Files::temporaryPath(archivePath(job), "part" + std::to_string(key));
            job.privatePart = true;
        }
    // A part file that already holds the whole pack is taken without a new download.
    job.stream = network_.downloadToFile(job.address, job.part, std::move(handlers), 0,
                                         limits_.maxDownloadBytes,
                                         deployment_.digest(job.digestKey).value_or(""));
    library_.downloadStarted(job.lessonId, job.stream);
}

void PackDownloads::transferCompleted(JobKey key) {
    const auto it = jobs_.find(key);
    if (it == jobs_.end())
        return;
    const Job& job = *it->second;
    // The digest test, the archive's rename and the extraction run on the background thread,
    // on copies, while display updates go on.
    struct Install {
        ArrivedPack pack;
        catalogue::Deployment deployment;
        std::string error;
    };
    auto install = std::make_shared<Install>(Install{
        arrivedPack(job, job.stream ? job.stream->sha256Hex() : std::string()), deployment_, {}});
    loop_.inBackground(
        [install] { install->error = installArrivedPack(install->deployment, install->pack); },
        [this, key, install, alive = std::weak_ptr<bool>(alive_)] {
            if (auto a = alive.lock(); a && *a)
                installed(key, install->error);
        });
}

void PackDownloads::installed(JobKey key, const std::string& error) {
    const auto it = jobs_.find(key);
    if (it == jobs_.end())
        return;
    const Job& job = *it->second;
    if (error.empty()) {
        library_.downloadInstalled(job.lessonId);
    } else {
        fail(job, error);
    }
    release(key);
}

void PackDownloads::transferFailed(JobKey key, const std::string& error) {
    const auto it = jobs_.find(key);
    if (it == jobs_.end())
        return;
    fail(*it->second, error);
    release(key);
}

std::string PackDownloads::archivePath(const Job& job) const {
    return files_.inStorage(catalogue::kStorageRoot + job.subjectFolder + "/" + job.packName);
}

ArrivedPack PackDownloads::arrivedPack(const Job& job, const std::string& sha256Hex) const {
    ArrivedPack pack;
    pack.digestKey = job.digestKey;
    pack.sha256Hex = sha256Hex;
    pack.archive = archivePath(job);
    pack.downloaded = job.part;
    pack.targetFolder = lessonFolder(files_, job.subjectFolder);
    // Storage giving out part-way takes back what this pack put in place, so the lesson does
    // not count as ready with files missing.
    pack.options =
        lessonExtractionOptions(catalogue_, job.subjectFolder, job.lessonId, limits_.extraction);
    return pack;
}

void PackDownloads::fail(const Job& job, const std::string& error) {
    if (job.privatePart)
        platform::removeDownload(job.part);
    library_.downloadFailed(job.lessonId);
    flashMsg(stage_, loop_, kDownloadErrorMessage);
    trace(kTag, "An error occured: " + error);
}

std::size_t PackDownloads::running() const {
    std::size_t n = 0;
    for (const auto& [key, job] : jobs_)
        n += job->finished ? 0 : 1;
    return n;
}

void PackDownloads::release(JobKey key) {
    if (const auto it = jobs_.find(key); it != jobs_.end())
        it->second->finished = true;
    // The stream's own handler may be the caller: drop it on the next turn of the loop.
    loop_.post([this, key, alive = std::weak_ptr<bool>(alive_)] {
        if (auto a = alive.lock(); a && *a)
            jobs_.erase(key);
    });
}

}  // namespace miraty::content
