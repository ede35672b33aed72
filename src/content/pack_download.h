#pragma once
// Lesson pack downloads. startDownload probes the download server's root, streams the pack to
// its archive's temporary name beside the lesson's place while the lesson library has the lesson
// downloading (its progress following the transfer), checks the pack's digest, gives the archive
// its name, unpacks it into the subject folder and deletes it, and the library checks the lesson
// again. A failure (transfer error, digest mismatch, refused archive, storage failure) makes the
// lesson not installed again, shows the download error message and leaves nothing of the pack
// on storage but a cut transfer's part, which the next download of the pack continues. Several
// downloads run at once, each with its own probe, stream and archive; the installs run one at a
// time on the background thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "content/extraction.h"
#include "content/lesson_library.h"
#include "content/pack_install.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/network.h"
#include "platform/stage.h"

namespace miraty::content {

struct PackLimits {
    std::int64_t maxDownloadBytes = kMaxPackDownloadBytes;
    ExtractionLimits extraction;
};

// How long the probe of the download server's root may take before it counts as unreachable.
inline constexpr int kProbeTimeoutMs = 10000;

class PackDownloads {
  public:
    // The messages show on stage; the packs are checked against the deployment's digests and
    // unpacked where the catalogue places their lessons; the library hears of every download.
    PackDownloads(platform::Stage& stage, platform::EventLoop& loop, platform::Network& network,
                  const platform::Files& files, const catalogue::Catalogue& catalogue,
                  const catalogue::Deployment& deployment, LessonLibrary& library,
                  PackLimits limits = {});
    // Aborts the downloads still running; none of their handlers runs afterwards.
    ~PackDownloads();
    PackDownloads(const PackDownloads&) = delete;
    PackDownloads& operator=(const PackDownloads&) = delete;

    // Returns at once. packAddress is the pack's full https address (a bare path such as
    // "/kalvenor/miraty/olum/f2.zip" is taken on the deployment's download server); its path
    // is the key of the expected digest. The archive is stored as storage root + subjectFolder
    // + "/" + packName while it is unpacked into storage root + subjectFolder.
    void startDownload(const std::string& packAddress, int lessonId,
                       const std::string& subjectFolder, const std::string& packName);

    // Downloads started and not yet finished (probing or transferring).
    std::size_t running() const;

  private:
    struct Job;
    using JobKey = std::uint64_t;

    void probeAnswered(JobKey key, bool reachable);
    void transferCompleted(JobKey key);
    void transferFailed(JobKey key, const std::string& error);
    // After the background install; error: why the pack was refused, or empty.
    void installed(JobKey key, const std::string& error);
    // What the install of a job's arrived pack works on.
    ArrivedPack arrivedPack(const Job& job, const std::string& sha256Hex) const;
    std::string archivePath(const Job& job) const;
    void fail(const Job& job, const std::string& error);
    // Releases the job once its last handler has returned.
    void release(JobKey key);

    platform::Stage& stage_;
    platform::EventLoop& loop_;
    platform::Network& network_;
    const platform::Files& files_;
    const catalogue::Catalogue& catalogue_;
    const catalogue::Deployment& deployment_;
    LessonLibrary& library_;
    PackLimits limits_;
    JobKey nextKey_ = 1;
    std::map<JobKey, std::unique_ptr<Job>> jobs_;
    // Probe answers may arrive after this object is gone; they check this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace miraty::content
