#include "shell/shared_packs.h"

#include "content/extraction.h"
#include "platform/trace.h"

namespace miraty::shell {

namespace {

constexpr const char* kTag = "shell";

using platform::Files;

}  // namespace

SharedPacks::SharedPacks(Context& ctx) : ctx_(ctx) {}

SharedPacks::~SharedPacks() {
    for (auto& [key, download] : downloads_)
        download->abort();
}

// --- rules ---

void SharedPacks::applySharedPackRule() {
    if (!Files::isDirectory(ctx_.state.tashvigh)) {
        contentDownload(kTashvighPack, "tashvigh.zip");
    } else if (!Files::isDirectory(ctx_.state.tizer)) {
        contentDownload(kTizerPack, "tizer.zip");
    }
}

void SharedPacks::finishLeftoverArchive() {
    if (Files::exists(ctx_.state.tashvighZip)) {
        unzipFile(ctx_.state.tashvighZip);
    } else if (Files::exists(ctx_.state.tizerZip)) {
        unzipFile(ctx_.state.tizerZip);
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
    if (!ctx_.deployment.hasNetwork()) {
        showBox(nullptr);
        failed("no download server is configured");
        return;
    }
    platform::DownloadHandlers handlers;
    const std::uint64_t key = nextKey_++;
    handlers.completed = [this, key, packPath, archiveName](platform::Bytes bytes) {
        release(key);
        completed(packPath, archiveName, bytes);
    };
    handlers.failed = [this, key](const std::string& error) {
        release(key);
        failed(error);
    };
    auto download = ctx_.platform.network.download(ctx_.deployment.downloadServer + packPath,
                                                   std::move(handlers));
    if (!download)
        return;
    downloads_[key] = download;
    showBox(download);
}

void SharedPacks::release(std::uint64_t key) {
    // The finished stream's own handler is the caller: drop it on the next turn of the loop.
    ctx_.platform.loop.post([this, key, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired())
            downloads_.erase(key);
    });
}

void SharedPacks::showBox(const std::shared_ptr<platform::Download>& download) {
    if (auto progress = boxItem("content_prog"); progress && download) {
        progress->setProgressSource(download);
    }
    if (auto text = boxItem("content_txt"))
        text->setText(kContentRunningText);
    if (auto box = boxItem("content"))
        box->setVisible(true);
}

void SharedPacks::completed(const std::string& packPath, const std::string& archiveName,
                            const platform::Bytes& bytes) {
    const std::string error = install(packPath, ctx_.state.baseDir + archiveName, bytes);
    if (!error.empty()) {
        failed(error);
        return;
    }
    if (auto box = boxItem("content"))
        box->setVisible(false);
    if (Files::isDirectory(ctx_.state.tizer))
        return;
    if (packPath != kTizerPack) {
        contentDownload(kTizerPack, "tizer.zip");
    } else {
        // A teaser pack that does not bring its folder is not fetched again at once (that
        // would repeat for ever); the next network change or main menu set-up tries again.
        if (auto box = boxItem("content"))
            box->setVisible(true);
        failed("the teaser pack holds no folder \"tizer\"");
    }
}

std::string SharedPacks::install(const std::string& packPath, const std::string& archive,
                                 const platform::Bytes& bytes) {
    if (auto mismatch = content::verifyDigest(ctx_.deployment, packPath, bytes);
        !mismatch.empty()) {
        return mismatch;
    }
    if (!Files::write(archive, bytes))
        return "could not write " + archive;
    trace(kTag, "The file is written.");
    return extract(archive);
}

void SharedPacks::failed(const std::string& error) {
    trace(kTag, "LOG ERROR: " + error);
    if (auto text = boxItem("content_txt"))
        text->setText(kContentFailedText);
}

// --- extraction ---

void SharedPacks::unzipFile(const std::string& archive) {
    const std::string name = archive.substr(ctx_.state.baseDir.size());
    const std::string packPath = std::string(catalogue::kPackRoot) + name;
    // An archive that cannot be read or fails its digest is deleted without being extracted.
    const auto bytes = Files::read(archive);
    const std::string mismatch = bytes ? content::verifyDigest(ctx_.deployment, packPath, *bytes)
                                       : "the archive cannot be read: " + name;
    if (!mismatch.empty()) {
        trace(kTag, "LOG ERROR: " + mismatch);
        Files::remove(archive);
        return;
    }
    const std::string error = extract(archive);
    if (!error.empty())
        trace(kTag, "LOG ERROR: " + error);
}

std::string SharedPacks::extract(const std::string& archive) {
    // Refused archives (an entry outside the storage root, no entries at all, unreadable) are
    // deleted by the extraction; one that stops at an entry it cannot write stays for the
    // leftover rule.
    const content::ExtractionResult result = content::extractArchive(archive, ctx_.state.baseDir);
    return result.ok ? std::string() : result.error;
}

platform::ItemPtr SharedPacks::boxItem(const std::string& name) {
    auto& stage = ctx_.platform.stage;
    if (auto item = stage.item(name))
        return item;
    return name == "content" ? nullptr : stage.item("content." + name);
}

}  // namespace miraty::shell
