#include "shell/shared_packs.h"

#include <algorithm>
#include <utility>

#include "catalogue/catalogue.h"
#include "content/lesson_manifest.h"
#include "content/pack_install.h"
#include "platform/trace.h"

namespace miraty::shell {

namespace {

constexpr const char* kTag = "shell";

using platform::Files;

// "tashvigh.zip" -> "tashvigh": the folder a shared pack brings.
std::string folderOf(const std::string& archiveName) {
    const auto dot = archiveName.rfind('.');
    return dot == std::string::npos ? archiveName : archiveName.substr(0, dot);
}

}  // namespace

SharedPacks::SharedPacks(platform::Stage& stage, platform::EventLoop& loop,
                         platform::Network& network, const platform::Files& files,
                         const catalogue::Deployment& deployment)
    : stage_(stage),
      loop_(loop),
      network_(network),
      deployment_(deployment),
      baseDir_(files.inStorage(catalogue::kStorageRoot)),
      tashvigh_(baseDir_ + "tashvigh"),
      tizer_(baseDir_ + "tizer"),
      tashvighZip_(baseDir_ + "tashvigh.zip"),
      tizerZip_(baseDir_ + "tizer.zip") {}

SharedPacks::~SharedPacks() {
    if (retryTimer_)
        loop_.cancel(retryTimer_);
    for (auto& [key, download] : downloads_)
        download->abort();
}

// --- rules ---

void SharedPacks::applySharedPackRule() {
    if (!Files::isDirectory(tashvigh_)) {
        if (!Files::exists(tashvighZip_))
            contentDownload(kTashvighPack, "tashvigh.zip");
    } else if (!Files::isDirectory(tizer_)) {
        if (!Files::exists(tizerZip_))
            contentDownload(kTizerPack, "tizer.zip");
    }
}

void SharedPacks::checkInstalledPacks() {
    for (const auto& [pack, archive] :
         {std::pair{&tashvigh_, &tashvighZip_}, {&tizer_, &tizerZip_}}) {
        // A pack still being installed (its archive there) is the leftover rule's.
        if (Files::exists(*archive))
            continue;
        std::string why;
        if (content::checkInstalled(*pack, true, &why) != content::InstalledState::Damaged)
            continue;
        trace(kTag,
              "LOG ERROR: the shared pack " + *pack + " is damaged (" + why + "), fetched again");
        content::takeBackInstalled(*pack, true);
    }
    if (!hashed_) {
        hashed_ = true;
        hashInstalledPacks();
    }
}

void SharedPacks::hashInstalledPacks() {
    struct Hash {
        std::vector<std::string> packs;
        std::vector<std::string> problems;  // one per pack, empty when its bytes are its own
    };
    auto hash = std::make_shared<Hash>();
    for (const auto& [pack, archive] :
         {std::pair{&tashvigh_, &tashvighZip_}, {&tizer_, &tizerZip_}}) {
        if (!Files::exists(*archive) && Files::isDirectory(*pack))
            hash->packs.push_back(*pack);
    }
    // Off the event thread, at low priority: display updates and installs go on while the files
    // are read.
    const std::uint64_t installsBefore = installsBegun_;
    loop_.inBackgroundAtLowPriority(
        [hash] {
            for (const std::string& pack : hash->packs)
                hash->problems.push_back(content::bytesProblem(pack, true));
        },
        [this, hash, installsBefore, alive = std::weak_ptr<bool>(alive_)] {
            // A pack installed meanwhile may have been read half replaced, and came from an
            // archive whose digest was checked anyway.
            if (alive.expired() || installsBegun_ != installsBefore)
                return;
            bool takenBack = false;
            for (std::size_t i = 0; i < hash->packs.size(); ++i) {
                const std::string& pack = hash->packs[i];
                // A pack fetched or changed meanwhile is not this hash's to judge.
                if (hash->problems[i].empty() || downloading() || Files::exists(pack + ".zip") ||
                    !Files::isDirectory(pack))
                    continue;
                trace(kTag, "LOG ERROR: the shared pack " + pack + " is damaged (" +
                                hash->problems[i] + "), fetched again");
                content::takeBackInstalled(pack, true);
                takenBack = true;
            }
            if (takenBack)
                applySharedPackRule();
        });
}

void SharedPacks::finishLeftoverArchive() {
    for (const std::string* archive : {&tashvighZip_, &tizerZip_}) {
        const std::string staging = Files::temporaryPath(*archive, "staging");
        if (!Files::exists(*archive) && Files::exists(staging))
            Files::removeTree(staging);
        // An archive whose transfer was cut short: kept when the next download can continue it.
        if (!downloading())
            platform::removeUnresumableDownload(Files::temporaryPath(*archive, "part"));
    }
    if (Files::exists(tashvighZip_)) {
        unzipFile(tashvighZip_);
    } else if (Files::exists(tizerZip_)) {
        unzipFile(tizerZip_);
    }
}

void SharedPacks::retry() {
    if (retryTimer_) {
        loop_.cancel(retryTimer_);
        retryTimer_ = 0;
    }
    if (downloading())
        return;
    if (Files::exists(tashvighZip_) || Files::exists(tizerZip_)) {
        finishLeftoverArchive();
    } else {
        applySharedPackRule();
    }
}

void SharedPacks::onNetworkChange() {
    applySharedPackRule();
}

bool SharedPacks::readinessGate() const {
    // Not while an install still runs in the background: the packs count from its end on.
    return !downloading() && Files::isDirectory(tashvigh_) && Files::isDirectory(tizer_) &&
           !Files::exists(tashvighZip_) && !Files::exists(tizerZip_);
}

// --- download ---

void SharedPacks::contentDownload(const std::string& packPath, const std::string& archiveName) {
    if (downloading())
        return;  // one at a time: the running one chains what is still missing
    if (!deployment_.hasNetwork()) {
        notSetUp();
        return;
    }
    platform::DownloadHandlers handlers;
    const std::uint64_t key = nextKey_++;
    handlers.completed = [this, key, packPath, archiveName](platform::Bytes) {
        const auto it = downloads_.find(key);
        const std::string digest = it != downloads_.end() ? it->second->sha256Hex() : "";
        // Installed on the background thread, on copies, while display updates go on; the
        // download counts as running until it is in place.
        struct Install {
            content::ArrivedPack pack;
            catalogue::Deployment deployment;
            std::string error;
            bool refused = false;
        };
        ++installsBegun_;
        auto install = std::make_shared<Install>(
            Install{arrivedPack(packPath, baseDir_ + archiveName, digest), deployment_, {}});
        loop_.inBackground(
            [install] {
                install->error = content::installArrivedPack(install->deployment, install->pack,
                                                             &install->refused);
            },
            [this, key, packPath, install, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.expired())
                    return;
                release(key);
                completed(packPath, install->error, install->refused);
            });
    };
    handlers.failed = [this, key](const std::string& error) {
        release(key);
        failed(error);
    };
    ++active_;
    auto download = network_.downloadToFile(deployment_.downloadServer + packPath,
                                            Files::temporaryPath(baseDir_ + archiveName, "part"),
                                            std::move(handlers), 0, content::kMaxPackDownloadBytes,
                                            deployment_.digest(packPath).value_or(""));
    if (!download) {
        --active_;
        return;
    }
    downloads_[key] = download;
    showBox(download);
}

void SharedPacks::release(std::uint64_t key) {
    --active_;
    // The finished stream's own handler is the caller: drop it on the next turn of the loop.
    loop_.post([this, key, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired())
            downloads_.erase(key);
    });
}

void SharedPacks::showBox(const std::shared_ptr<platform::Download>& download) {
    failing_ = false;
    if (auto progress = boxItem("content_prog")) {
        progress->setVisible(true);
        if (download)
            progress->setProgressSource(download);
    }
    if (auto text = boxItem("content_txt"))
        text->setText(kContentRunningText);
    if (auto box = boxItem("content")) {
        box->setVisible(true);
        box->onClick("content_Clicked", [this](const platform::PointerEvent&) {
            if (failing_)
                retry();
        });
    }
}

void SharedPacks::hideBox() {
    failing_ = false;
    if (auto box = boxItem("content"))
        box->setVisible(false);
}

void SharedPacks::completed(const std::string& packPath, const std::string& error,
                            bool refused) {
    if (!error.empty()) {
        // Content this storage will never take is not fetched again by itself: the next start
        // of the app or a tap on the box tries again.
        failed(error, !refused);
        return;
    }
    succeeded();
    if (Files::isDirectory(tizer_))
        return;
    if (packPath != kTizerPack) {
        contentDownload(kTizerPack, "tizer.zip");
    } else {
        // A teaser pack that does not bring its folder is not fetched again at once (that
        // would repeat for ever); the retry pause tries again later.
        showBox(nullptr);
        failed("the teaser pack holds no folder \"tizer\"");
    }
}

content::ArrivedPack SharedPacks::arrivedPack(const std::string& packPath,
                                              const std::string& archive,
                                              const std::string& sha256Hex) const {
    content::ArrivedPack pack;
    pack.digestKey = packPath;
    pack.sha256Hex = sha256Hex;
    pack.downloaded = Files::temporaryPath(archive, "part");
    pack.archive = archive;
    pack.targetFolder = baseDir_;
    pack.options = extractionOptions(archive);
    return pack;
}

void SharedPacks::failed(const std::string& error, bool retryLater) {
    trace(kTag, "LOG ERROR: " + error);
    failing_ = true;
    if (auto text = boxItem("content_txt"))
        text->setText(kContentFailedText);
    // The bar would otherwise go on showing where the failed transfer (or its error answer)
    // had got to.
    if (auto progress = boxItem("content_prog")) {
        progress->setProgressSource(nullptr);
        progress->setVisible(false);
    }
    if (retryLater)
        scheduleRetry();
}

void SharedPacks::notSetUp() {
    trace(kTag,
          "LOG ERROR: no download server is set up (download_server in deploy/miraty.conf, which "
          "the school sets)");
    showBox(nullptr);
    if (auto text = boxItem("content_txt"))
        text->setText(kContentNotSetUpText);
    if (auto progress = boxItem("content_prog")) {
        progress->setProgressSource(nullptr);
        progress->setVisible(false);
    }
}

void SharedPacks::succeeded() {
    if (!downloading())
        hideBox();
    retryPauseMs_ = kFirstRetryMs;
    if (retryTimer_) {
        loop_.cancel(retryTimer_);
        retryTimer_ = 0;
    }
}

void SharedPacks::scheduleRetry() {
    if (retryTimer_)
        return;
    retryTimer_ = loop_.after(retryPauseMs_, [this] {
        retryTimer_ = 0;
        retry();
    });
    retryPauseMs_ = std::min(retryPauseMs_ * 2, kLongestRetryMs);
}

// --- extraction ---

void SharedPacks::unzipFile(const std::string& archive) {
    const std::string name = archive.substr(baseDir_.size());
    const std::string packPath = std::string(catalogue::kPackRoot) + name;
    const std::string folder = baseDir_ + folderOf(name);
    ++installsBegun_;
    // An archive that cannot be read or fails its digest is deleted without being extracted.
    std::string error = content::verifyFileDigest(deployment_, packPath, archive);
    content::ExtractionOutcome outcome = content::ExtractionOutcome::Refused;
    if (error.empty()) {
        const content::ExtractionResult result = extract(archive);
        outcome = result.outcome;
        error = result.error;
    }
    if (outcome == content::ExtractionOutcome::Extracted) {
        succeeded();
        applySharedPackRule();
        return;
    }
    if (outcome == content::ExtractionOutcome::WriteFailed) {
        // Kept for the next try: storage may have room later.
        showBox(nullptr);
        failed(error);
        return;
    }
    // Refused: whatever an earlier run of this archive put in place goes too, so the pack
    // counts as missing and is fetched again.
    trace(kTag, "LOG ERROR: " + error);
    Files::remove(archive);
    Files::removeTree(Files::temporaryPath(archive, "staging"));
    Files::removeTree(folder);
    applySharedPackRule();
}

content::ExtractionOptions SharedPacks::extractionOptions(const std::string& archive) const {
    content::ExtractionOptions options;
    options.placedLast = folderOf(archive.substr(baseDir_.size()));
    options.onWriteFailure = content::OnWriteFailure::KeepArchive;
    return options;
}

content::ExtractionResult SharedPacks::extract(const std::string& archive) {
    // Refused archives (an entry outside the storage root, content errors, no entries at all,
    // unreadable) are deleted by the extraction; one that storage has no room for stays for
    // the leftover rule.
    return content::extractArchive(archive, baseDir_, extractionOptions(archive));
}

platform::ItemPtr SharedPacks::boxItem(const std::string& name) {
    if (auto item = stage_.item(name))
        return item;
    return name == "content" ? nullptr : stage_.item("content." + name);
}

}  // namespace miraty::shell
