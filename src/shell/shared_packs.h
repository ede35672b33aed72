#pragma once
// The two shared content packs: the encouragement pack "tashvigh" (movies played after every
// scored exercise) and the teaser pack "tizer". A missing pack is fetched from the download
// server while the main menu shows its progress box `content`; the archive is checked against
// its expected digest, stored in the storage root, extracted there and deleted. An archive left
// by an interrupted extraction (or one storage had no room for) is finished at the next main
// menu set-up, and is never replaced by a new download. Until both folders exist and neither
// archive remains, the readiness gate is closed.
//
// No dead end: after a failure the box shows the failure text with its bar hidden, and the
// pack is tried again by itself after a pause that grows from kFirstRetryMs, doubling up to
// kLongestRetryMs (on the event loop's clock), or at once when the learner taps the box. A
// fresh download whose content the extraction refuses (a name this storage cannot hold, say)
// is not tried again by the pause: only by a tap or at the next start. One shared-pack
// download runs at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "catalogue/deployment.h"
#include "content/extraction.h"
#include "content/pack_install.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/network.h"
#include "platform/stage.h"

namespace miraty::shell {

// Box texts, in the Persian display font's byte strings.
inline constexpr const char* kContentRunningText = "... IÀ pIÃº yÃQ j¼±ºHj ÏIe nj";
inline constexpr const char* kContentFailedText = "!IÀ pIÃº yÃQ j¼±ºHj nj I‰i";
// "The download server is not set up; setting it is the school's": the deployment data names no
// download server (a new install's deploy/miraty.conf).
inline constexpr const char* kContentNotSetUpText =
    "SwH ﻪwnﺪﻣ Iﺑ yﻤÃﻈ¹ﺗ ؛SwH ﻩﺪﺸº ﻢÃﻈ¹ﺗ j¼±ºHj nﻭow";

inline constexpr const char* kTashvighPack = "/kalvenor/miraty/tashvigh.zip";
inline constexpr const char* kTizerPack = "/kalvenor/miraty/tizer.zip";

inline constexpr int kFirstRetryMs = 5000;
inline constexpr int kLongestRetryMs = 5 * 60 * 1000;

class SharedPacks {
  public:
    // The packs come from the deployment's download server, checked against its digests, into
    // the storage root of files; the box shows on stage; the retry pauses run on loop.
    SharedPacks(platform::Stage& stage, platform::EventLoop& loop, platform::Network& network,
                const platform::Files& files, const catalogue::Deployment& deployment);
    // Aborts the downloads still running; none of their handlers runs afterwards.
    ~SharedPacks();
    SharedPacks(const SharedPacks&) = delete;
    SharedPacks& operator=(const SharedPacks&) = delete;

    // Fetches the encouragement pack when its folder is missing, otherwise the teaser pack
    // when its folder is missing; a pack whose archive is still there is left to the leftover
    // rule, and nothing starts while a shared-pack download runs.
    void applySharedPackRule();
    // Hashes every file of both installed packs against their manifests on the background
    // thread; a pack whose bytes differ is taken back and the shared-pack rule runs.
    void hashInstalledPacks();
    // Checks each installed pack against its manifest (lesson_manifest.h): a damaged one is
    // taken back, so the shared-pack rule fetches it again and the gate stays closed meanwhile.
    // The first call of a run also hashes every file of both packs against the manifest, on the
    // background thread; a pack whose bytes differ is taken back and fetched again then.
    void checkInstalledPacks();
    // Extracts a leftover encouragement archive, otherwise a leftover teaser archive; removes
    // staging folders whose archive is gone.
    void finishLeftoverArchive();
    // What a retry does: the leftover rule when an archive is left, otherwise the shared-pack
    // rule. Run by the retry pause and by a tap on the box.
    void retry();
    // Network-change handler: the shared-pack rule.
    void onNetworkChange();
    // Both pack folders exist, neither archive remains (read from storage at each call) and no
    // download or install of them is still running.
    bool readinessGate() const;

    // Downloads one shared pack (pack address path, archive name "tashvigh.zip" or
    // "tizer.zip"), stores its archive in the storage root and extracts it.
    void contentDownload(const std::string& packPath, const std::string& archiveName);
    // Extracts a leftover archive (absolute path) into the storage root after testing it
    // against its pack's expected digest. An archive that fails, or that the extraction
    // refuses, is deleted together with its pack's folder, and the pack is fetched again; one
    // that storage has no room for stays, with the failure in the box.
    void unzipFile(const std::string& archive);

    // A shared-pack download is running.
    bool downloading() const { return active_ > 0; }
    // The pause before the next retry once the current one has run.
    int nextRetryPauseMs() const { return retryPauseMs_; }

  private:
    // The pack's install has ended; error: why it was refused, or empty; refused: the
    // extraction refused the archive's content.
    void completed(const std::string& packPath, const std::string& error, bool refused);
    // What the install of an arrived pack works on; sha256Hex: the digest the download took as
    // the bytes arrived.
    content::ArrivedPack arrivedPack(const std::string& packPath, const std::string& archive,
                                     const std::string& sha256Hex) const;
    // The failure text in the box; retryLater: tried again after the growing pause.
    void failed(const std::string& error, bool retryLater = true);
    // No download server is set up: the box says so, and nothing is tried again (a school's
    // setting comes with the next start).
    void notSetUp();
    void succeeded();
    void scheduleRetry();
    // Shared-pack extraction into the storage root: the pack's folder put in place last, the
    // archive kept when storage has no room.
    content::ExtractionOptions extractionOptions(const std::string& archive) const;
    content::ExtractionResult extract(const std::string& archive);
    void release(std::uint64_t key);
    void showBox(const std::shared_ptr<platform::Download>& download);
    void hideBox();
    platform::ItemPtr boxItem(const std::string& name);

    platform::Stage& stage_;
    platform::EventLoop& loop_;
    platform::Network& network_;
    const catalogue::Deployment& deployment_;
    // Absolute: the storage root (ending in "/"), the two pack folders and their archives.
    const std::string baseDir_;
    const std::string tashvigh_, tizer_;
    const std::string tashvighZip_, tizerZip_;
    std::uint64_t nextKey_ = 1;
    std::map<std::uint64_t, std::shared_ptr<platform::Download>> downloads_;
    int active_ = 0;        // downloads whose completion or failure has not run yet
    bool failing_ = false;  // the box shows the failure text
    platform::TimerId retryTimer_ = 0;
    int retryPauseMs_ = kFirstRetryMs;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool hashed_ = false;              // the packs' bytes were hashed in this run
    std::uint64_t installsBegun_ = 0;  // shared-pack installs begun in this run
};

}  // namespace miraty::shell
