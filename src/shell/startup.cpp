#include "shell/startup.h"

#include <ctime>
#include <utility>

#include "catalogue/catalogue.h"
#include "platform/trace.h"

namespace miraty::shell {

namespace {

constexpr const char* kTag = "shell";
constexpr const char* kDefaultBanner = "default.jpg";
constexpr const char* kBannerFolder = "banner/";
constexpr const char* kBannerPath = "/panel/storage/pictures/banners/";
constexpr const char* kDefaultSplash = "banner/default.jpg";

}  // namespace

std::string safeBannerName(const std::string& stored) {
    if (stored.empty() || stored == "." || stored == "..")
        return kDefaultBanner;
    for (unsigned char c : stored) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return kDefaultBanner;
    }
    return stored;
}

Startup::Startup(context::Context& ctx, progress::Database& database, Navigation& navigation)
    : ctx_(ctx), navigation_(navigation), database_(database) {}

Startup::~Startup() {
    if (bannerDownload_)
        bannerDownload_->abort();
}

// --- first screen ---

void Startup::setUpFirstScreen() {
    ctx_.platform.stage.stop();
    auto& system = ctx_.platform.system;
    if (system.storagePermissionGranted()) {
        onPerm("granted");
    } else {
        system.requestStoragePermission([this](const std::string& status) { onPerm(status); });
    }
}

void Startup::onPerm(const std::string& status) {
    if (status == "granted") {
        bannerStep();
    } else {
        exitApp();
    }
}

void Startup::bannerStep() {
    fetchBanner();
    downloadBanner(ctx_.deployment.contentServer + kBannerPath +
                   ctx_.platform.network.pathSegment(banner_));
}

void Startup::fetchBanner() {
    database_.initdb();
    const std::string stored = database_.bannerName();
    trace(kTag, "Banner : " + stored);
    banner_ = safeBannerName(stored);
    imageFile_ = kBannerFolder + banner_;
}

void Startup::downloadBanner(const std::string& address) {
    if (!ctx_.deployment.hasNetwork() || ctx_.deployment.contentServer.empty()) {
        continueStartup();
        return;
    }
    // The banner comes from the content server, but the probe goes to the download server.
    ctx_.platform.network.probe(
        ctx_.deployment.downloadServer + "/", kProbeTimeLimitMs, [this, address](bool reachable) {
            if (!reachable) {
                continueStartup();
                return;
            }
            platform::DownloadHandlers handlers;
            handlers.completed = [this](platform::Bytes bytes) {
                storeBanner(bytes);
                continueStartup();
            };
            handlers.failed = [this](const std::string& error) {
                continueStartup();
                trace(kTag, "LOG ERROR: " + error);
            };
            bannerDownload_ =
                ctx_.platform.network.download(address, std::move(handlers), kBannerTimeLimitMs);
        });
}

void Startup::storeBanner(const platform::Bytes& bytes) {
    // A banner that cannot be stored leaves the earlier one in place; start-up goes on.
    if (!platform::Files::write(ctx_.platform.files.inStorage(imageFile_), bytes)) {
        trace(kTag, "The banner could not be stored: " + imageFile_);
        return;
    }
    trace(kTag, "The file is written.");
}

void Startup::continueStartup() {
    if (continued_)
        return;
    continued_ = true;
    ctx_.platform.stage.play();
}

// --- second screen ---

void Startup::setUpSecondScreen() {
    auto& p = ctx_.platform;
    auto& state = ctx_.state;
    state.index = 0;

    state.baseDir = p.files.inStorage(catalogue::kStorageRoot);
    state.tizer = state.baseDir + "tizer";
    state.tashvigh = state.baseDir + "tashvigh";
    state.tashvighZip = state.baseDir + "tashvigh.zip";
    state.tizerZip = state.baseDir + "tizer.zip";

    // The percentage and the spinner stay above the splash run and above the splash picture,
    // whenever it arrives, until the main menu takes them off.
    loaderTxt_ = p.stage.item("loader_txt");
    loadProgress_ = p.stage.item("loadprogress");
    for (const platform::ItemPtr& item : {loaderTxt_, loadProgress_})
        if (item)
            item->bringToFront();
    const std::string stored = imageFile_.empty() ? "" : p.files.inStorage(imageFile_);
    splashPath_ = !stored.empty() && platform::Files::exists(stored)
                      ? stored
                      : p.files.inInstall(kDefaultSplash);
    pictureLoading_ = true;
    pictureUnloaded_ = false;
    p.pictures.load(splashPath_, [this](platform::ItemPtr picture) { onCompleteHandler(picture); });

    const std::string date = progress::dateText(std::time(nullptr));
    database_.setDateText(date);
    trace(kTag, date);

    p.loop.attachDisplayUpdate("loading", [this] { loading(); });

    database_.initdb();

    state.elapsedSeconds = 0;
    state.myresult.clear();
    state.myTimer =
        std::make_unique<platform::RepeatingTimer>(p.loop, 1000, [this] { timerListener(); });
    state.loadert = p.movies.createDisplay();
    p.stage.onKey("onKey", [this](platform::KeyEvent& event) { navigation_.onKey(event); });
    state.loader = p.movies.createDisplay();
    p.stage.stop();
}

void Startup::timerListener() {
    ++ctx_.state.elapsedSeconds;
}

void Startup::loading() {
    const auto& stage = ctx_.platform.stage;
    const std::int64_t total = stage.contentBytesTotal();
    const std::int64_t loaded = stage.contentBytesLoaded();
    const std::int64_t percent = total > 0 ? 100 * loaded / total : 100;
    if (auto text = splashItem("loader_txt", loaderTxt_))
        text->setText(std::to_string(percent) + "%");
    if (total <= 0 || loaded >= total) {
        ctx_.platform.loop.detachDisplayUpdate("loading");
        ctx_.platform.stage.play();
    }
}

void Startup::onCompleteHandler(platform::ItemPtr picture) {
    pictureLoading_ = false;
    if (!picture)
        return;
    background_ = picture;
    background_->bringToFront();
    background_->setX(0);
    background_->setY(0);
    if (auto text = splashItem("loader_txt", loaderTxt_))
        text->bringToFront();
    if (auto progress = splashItem("loadprogress", loadProgress_))
        progress->bringToFront();
}

void Startup::removeBgLoader() {
    // A load still in progress is let finish: its picture is put on screen and taken off
    // again at the next update.
    if (!pictureLoading_) {
        ctx_.platform.pictures.unload();
        pictureUnloaded_ = true;
    }
    if (background_ && background_->onScreen())
        background_->remove();
    if (auto text = splashItem("loader_txt", loaderTxt_); text && text->onScreen())
        text->remove();
    if (auto progress = splashItem("loadprogress", loadProgress_);
        progress && progress->onScreen()) {
        progress->remove();
    }
}

bool Startup::removeBgLoaderHasWork() {
    if (!pictureLoading_ && !pictureUnloaded_)
        return true;
    if (background_ && background_->onScreen())
        return true;
    for (auto [name, kept] :
         {std::pair{"loader_txt", &loaderTxt_}, {"loadprogress", &loadProgress_}}) {
        if (auto item = splashItem(name, *kept); item && item->onScreen())
            return true;
    }
    return false;
}

// The start-up item kept from the second screen while it lives, else the one by that name on
// the shown screen (or put on top).
platform::ItemPtr Startup::splashItem(const char* name, platform::ItemPtr& kept) {
    if (kept && kept->alive())
        return kept;
    auto found = ctx_.platform.stage.item(name);
    if (found)
        kept = found;
    return found;
}

void Startup::exitApp() {
    ctx_.platform.system.exitApp();
}

}  // namespace miraty::shell
