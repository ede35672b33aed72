/*
 * Takes the app from its first screen to the main menu by holding and releasing the stage's
 * timeline. The first screen stops the timeline; permission, banner name, probe and download then
 * follow one another through callbacks, and each path that does not exit ends in continueStartup,
 * which plays it on. The second screen stops it again, loads the splash picture and lets a
 * display-update handler play it once the content has loaded. The two screens are joined by
 * imageFile_, set in the banner step and read when the splash is chosen. Clean-up afterwards is
 * polled and can be repeated, since the picture may arrive late.
 */
#include "shell/startup.h"

#include <ctime>
#include <utility>

#include "catalogue/persian_digits.h"
#include "platform/trace.h"

namespace miraty::shell {

namespace {

constexpr const char* kTag = "shell";
constexpr const char* kDefaultBanner = "default.jpg";
constexpr const char* kBannerFolder = "banner/";
constexpr const char* kBannerPath = "/panel/storage/pictures/banners/";
constexpr const char* kDefaultSplash = "banner/default.jpg";

}  // namespace

// The result is joined to both a storage path and a download address, so it must stay one path
// component. For example "a/b.jpg" becomes "default.jpg", while "b.jpg" is returned unchanged.
std::string safeBannerName(const std::string& stored) {
    // "." and ".." hold no separator, so the character loop below would let them through.
    if (stored.empty() || stored == "." || stored == "..")
        return kDefaultBanner;
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and
    // count as control characters.
    for (unsigned char c : stored) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return kDefaultBanner;
    }
    return stored;
}

Startup::Startup(platform::Stage& stage, platform::System& system, platform::Network& network,
                 const platform::Files& files, platform::PictureLoader& pictures,
                 platform::EventLoop& loop, const catalogue::Deployment& deployment,
                 progress::Database& database, Navigation& navigation)
    : stage_(stage),
      system_(system),
      network_(network),
      files_(files),
      pictures_(pictures),
      loop_(loop),
      deployment_(deployment),
      database_(database),
      navigation_(navigation) {}

Startup::~Startup() {
    // The download's handlers capture this, so a running one is aborted here. The pointer is null
    // when no banner download was started.
    if (bannerDownload_)
        bannerDownload_->abort();
}

// --- first screen ---

void Startup::setUpFirstScreen() {
    stage_.stop();
    if (system_.storagePermissionGranted()) {
        onPerm("granted");
    } else {
        system_.requestStoragePermission([this](const std::string& status) { onPerm(status); });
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
    // Must come first: it sets banner_, from which the address is built, and imageFile_, which
    // storeBanner writes to.
    fetchBanner();
    downloadBanner(deployment_.contentServer + kBannerPath + network_.pathSegment(banner_));
}

void Startup::fetchBanner() {
    database_.initdb();
    const std::string stored = database_.bannerName();
    trace(kTag, "Banner : " + stored);
    banner_ = safeBannerName(stored);
    imageFile_ = kBannerFolder + banner_;
}

void Startup::downloadBanner(const std::string& address) {
    // With no network or content server there is nothing to wait for, so the timeline is released
    // without a probe.
    if (!deployment_.hasNetwork() || deployment_.contentServer.empty()) {
        continueStartup();
        return;
    }
    // The banner comes from the content server, but the probe goes to the download server.
    network_.probe(
        deployment_.downloadServer + "/", kProbeTimeLimitMs, [this, address](bool reachable) {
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
            bannerDownload_ = network_.download(address, std::move(handlers), kBannerTimeLimitMs);
        });
}

void Startup::storeBanner(const platform::Bytes& bytes) {
    // A banner that cannot be stored leaves the earlier one in place; start-up goes on.
    if (!platform::Files::write(files_.inStorage(imageFile_), bytes)) {
        trace(kTag, "The banner could not be stored: " + imageFile_);
        return;
    }
    trace(kTag, "The file is written.");
}

void Startup::continueStartup() {
    // Lets the timeline be released from the first screen once only; a further play could run it
    // past the second screen's stop.
    if (continued_)
        return;
    continued_ = true;
    stage_.play();
}

// --- second screen ---

void Startup::setUpSecondScreen() {
    // The percentage and the spinner stay above the splash run and above the splash picture,
    // whenever it arrives, until the main menu takes them off.
    loaderTxt_ = stage_.item("loader_txt");
    loadProgress_ = stage_.item("loadprogress");
    for (const platform::ItemPtr& item : {loaderTxt_, loadProgress_})
        if (item)
            item->bringToFront();
    // imageFile_ is empty until the banner step has run; the installed picture is then used, as it
    // is when the named banner was never stored.
    const std::string stored = imageFile_.empty() ? "" : files_.inStorage(imageFile_);
    splashPath_ = !stored.empty() && platform::Files::exists(stored)
                      ? stored
                      : files_.inInstall(kDefaultSplash);
    // Both flags are set before the load, so that a handler run from inside load would have the
    // last word on pictureLoading_.
    pictureLoading_ = true;
    pictureUnloaded_ = false;
    pictures_.load(splashPath_, [this](platform::ItemPtr picture) { onCompleteHandler(picture); });

    const std::string date = progress::dateText(std::time(nullptr));
    database_.setDateText(date);
    trace(kTag, date);

    loop_.attachDisplayUpdate("loading", [this] { loading(); });

    database_.initdb();

    stage_.onKey("onKey", [this](platform::KeyEvent& event) { navigation_.onKey(event); });
    stage_.stop();
}

void Startup::loading() {
    const std::int64_t total = stage_.contentBytesTotal();
    const std::int64_t loaded = stage_.contentBytesLoaded();
    // Whole-number division rounds down: 1 of 3 bytes gives 33, and 100 appears only when
    // everything is loaded. A total of zero counts as finished.
    const std::int64_t percent = total > 0 ? 100 * loaded / total : 100;
    if (auto text = splashItem("loader_txt", loaderTxt_))
        text->setText(catalogue::persianPercent(percent));
    if (total <= 0 || loaded >= total) {
        // Detached before playing, so later updates cannot play the timeline again.
        loop_.detachDisplayUpdate("loading");
        stage_.play();
    }
}

void Startup::onCompleteHandler(platform::ItemPtr picture) {
    // Cleared even when no picture came, otherwise removeBgLoader would never unload and
    // splashGone would stay false.
    pictureLoading_ = false;
    if (!picture)
        return;
    background_ = picture;
    // The picture goes to the front first and the text and spinner after it, which leaves them on
    // top.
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
        pictures_.unload();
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
    // While a load is running this test is false, so only items on screen count as work; the
    // unload becomes due once the handler has run.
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

bool Startup::splashGone() {
    // pictureUnloaded_ is tested as well because during a load nothing may be on screen yet,
    // though a picture is still to come.
    return pictureUnloaded_ && !removeBgLoaderHasWork();
}

// The start-up item kept from the second screen while it lives, else the one by that name on
// the shown screen (or put on top).
platform::ItemPtr Startup::splashItem(const char* name, platform::ItemPtr& kept) {
    // kept is a reference to the member, so an item found by name replaces a dead one for later
    // calls. When none is found, null is returned and callers must test for it.
    if (kept && kept->alive())
        return kept;
    auto found = stage_.item(name);
    if (found)
        kept = found;
    return found;
}

void Startup::exitApp() {
    system_.exitApp();
}

}  // namespace miraty::shell
