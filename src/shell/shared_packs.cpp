#include "shell/shared_packs.h"

#include <algorithm>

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

SharedPacks::SharedPacks(context::Context& ctx) : ctx_(ctx) {}

SharedPacks::~SharedPacks() {
    if (retryTimer_)
        ctx_.platform.loop.cancel(retryTimer_);
    for (auto& [key, download] : downloads_)
        download->abort();
}

// --- rules ---

void SharedPacks::applySharedPackRule() {
    const auto& s = ctx_.state;
    if (!Files::isDirectory(s.tashvigh)) {
        if (!Files::exists(s.tashvighZip))
            contentDownload(kTashvighPack, "tashvigh.zip");
    } else if (!Files::isDirectory(s.tizer)) {
        if (!Files::exists(s.tizerZip))
            contentDownload(kTizerPack, "tizer.zip");
    }
}

void SharedPacks::finishLeftoverArchive() {
    for (const std::string* archive : {&ctx_.state.tashvighZip, &ctx_.state.tizerZip}) {
        const std::string staging = Files::temporaryPath(*archive, "staging");
        if (!Files::exists(*archive) && Files::exists(staging))
            Files::removeTree(staging);
        if (!downloading())  // an archive whose writing was cut short
            Files::remove(Files::temporaryPath(*archive, "part"));
    }
    if (Files::exists(ctx_.state.tashvighZip)) {
        unzipFile(ctx_.state.tashvighZip);
    } else if (Files::exists(ctx_.state.tizerZip)) {
        unzipFile(ctx_.state.tizerZip);
    }
}

void SharedPacks::retry() {
    if (retryTimer_) {
        ctx_.platform.loop.cancel(retryTimer_);
        retryTimer_ = 0;
    }
    if (downloading())
        return;
    if (Files::exists(ctx_.state.tashvighZip) || Files::exists(ctx_.state.tizerZip)) {
        finishLeftoverArchive();
    } else {
        applySharedPackRule();
    }
}

void SharedPacks::onNetworkChange() {
    applySharedPackRule();
}

bool SharedPacks::readinessGate() const {
    const auto& s = ctx_.state;
    return Files::isDirectory(s.tashvigh) && Files::isDirectory(s.tizer) &&
           !Files::exists(s.tashvighZip) && !Files::exists(s.tizerZip);
}

// --- download ---

void SharedPacks::contentDownload(const std::string& packPath, const std::string& archiveName) {
    if (downloading())
        return;  // one at a time: the running one chains what is still missing
    if (!ctx_.deployment.hasNetwork()) {
        showBox(nullptr);
        failed("no download server is configured");
        return;
    }
    platform::DownloadHandlers handlers;
    const std::uint64_t key = nextKey_++;
    handlers.completed = [this, key, packPath, archiveName](platform::Bytes bytes) {
        const auto it = downloads_.find(key);
        const std::string digest = it != downloads_.end() ? it->second->sha256Hex() : "";
        release(key);
        completed(packPath, archiveName, std::move(bytes), digest);
    };
    handlers.failed = [this, key](const std::string& error) {
        release(key);
        failed(error);
    };
    ++active_;
    auto download =
        ctx_.platform.network.download(ctx_.deployment.downloadServer + packPath,
                                       std::move(handlers), 0, content::kMaxPackDownloadBytes);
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
    ctx_.platform.loop.post([this, key, alive = std::weak_ptr<bool>(alive_)] {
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

void SharedPacks::completed(const std::string& packPath, const std::string& archiveName,
                            platform::Bytes bytes, const std::string& sha256Hex) {
    const std::string error =
        install(packPath, ctx_.state.baseDir + archiveName, std::move(bytes), sha256Hex);
    if (!error.empty()) {
        failed(error);
        return;
    }
    succeeded();
    if (Files::isDirectory(ctx_.state.tizer))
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

std::string SharedPacks::install(const std::string& packPath, const std::string& archive,
                                 platform::Bytes bytes, const std::string& sha256Hex) {
    content::ArrivedPack pack;
    pack.digestKey = packPath;
    pack.sha256Hex = sha256Hex;
    pack.archive = archive;
    pack.targetFolder = ctx_.state.baseDir;
    pack.options = extractionOptions(archive);
    return content::installArrivedPack(ctx_.deployment, pack, std::move(bytes));
}

void SharedPacks::failed(const std::string& error) {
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
    scheduleRetry();
}

void SharedPacks::succeeded() {
    if (!downloading())
        hideBox();
    retryPauseMs_ = kFirstRetryMs;
    if (retryTimer_) {
        ctx_.platform.loop.cancel(retryTimer_);
        retryTimer_ = 0;
    }
}

void SharedPacks::scheduleRetry() {
    if (retryTimer_)
        return;
    retryTimer_ = ctx_.platform.loop.after(retryPauseMs_, [this] {
        retryTimer_ = 0;
        retry();
    });
    retryPauseMs_ = std::min(retryPauseMs_ * 2, kLongestRetryMs);
}

// --- extraction ---

void SharedPacks::unzipFile(const std::string& archive) {
    const std::string name = archive.substr(ctx_.state.baseDir.size());
    const std::string packPath = std::string(catalogue::kPackRoot) + name;
    const std::string folder = ctx_.state.baseDir + folderOf(name);
    // An archive that cannot be read or fails its digest is deleted without being extracted.
    std::string error = content::verifyFileDigest(ctx_.deployment, packPath, archive);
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
    options.placedLast = folderOf(archive.substr(ctx_.state.baseDir.size()));
    options.onWriteFailure = content::OnWriteFailure::KeepArchive;
    return options;
}

content::ExtractionResult SharedPacks::extract(const std::string& archive) {
    // Refused archives (an entry outside the storage root, content errors, no entries at all,
    // unreadable) are deleted by the extraction; one that storage has no room for stays for
    // the leftover rule.
    return content::extractArchive(archive, ctx_.state.baseDir, extractionOptions(archive));
}

platform::ItemPtr SharedPacks::boxItem(const std::string& name) {
    auto& stage = ctx_.platform.stage;
    if (auto item = stage.item(name))
        return item;
    return name == "content" ? nullptr : stage.item("content." + name);
}

}  // namespace miraty::shell
