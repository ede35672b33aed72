#pragma once
// Start-up: from launch to the main menu "maina". The first screen obtains the storage
// permission and runs the banner step (banner name from the database, the current banner
// picture from the content server while the download server is reachable). The second screen
// sets the date text, hands the hardware back key to navigation, shows the stored banner (or the
// install directory's "banner/default.jpg") as the splash picture with the loading percentage
// `loader_txt` on top, and lets the timeline play through the splash positions to "maina".
#include <memory>
#include <string>

#include "catalogue/deployment.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/network.h"
#include "platform/picture.h"
#include "platform/stage.h"
#include "platform/system.h"
#include "progress/database.h"
#include "shell/navigation.h"

namespace miraty::shell {

inline constexpr int kProbeTimeLimitMs = 5000;    // reachability probe of the download server
inline constexpr int kBannerTimeLimitMs = 20000;  // banner download from the content server

class Startup {
  public:
    // The banner comes from the deployment's content server, its name from the database; the
    // permission and the exit are the system's; the hardware back key goes to navigation.
    Startup(platform::Stage& stage, platform::System& system, platform::Network& network,
            const platform::Files& files, platform::PictureLoader& pictures,
            platform::EventLoop& loop, const catalogue::Deployment& deployment,
            progress::Database& database, Navigation& navigation);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Set-up script of the first screen: permission test or request, then the banner step.
    void setUpFirstScreen();
    // Set-up script of the second screen: date text, back key, splash picture, loading text.
    void setUpSecondScreen();
    // Run at every display update from the first main menu on: takes the splash picture,
    // `loader_txt` and `loadprogress` off the screen, each if shown.
    void removeBgLoader();
    // Whether removeBgLoader would change anything: the picture loader still to unload, or a
    // splash item still on screen.
    bool removeBgLoaderHasWork();
    // The splash picture unloaded (no load of it left to land) and nothing of the start-up left
    // on screen: removeBgLoader has nothing more to do.
    bool splashGone();
    // Ends the app at once.
    void exitApp();

    // The banner name and the stored banner's path relative to app-private storage.
    const std::string& banner() const { return banner_; }
    const std::string& imageFile() const { return imageFile_; }
    // The file the splash picture was loaded from (absolute; empty before the second screen).
    const std::string& splashPath() const { return splashPath_; }
    // The splash picture once loaded (it stays held after its removal from the screen).
    const platform::ItemPtr& background() const { return background_; }

  private:
    void onPerm(const std::string& status);
    void bannerStep();
    void fetchBanner();
    void downloadBanner(const std::string& address);
    void storeBanner(const platform::Bytes& bytes);
    void continueStartup();
    void loading();
    void onCompleteHandler(platform::ItemPtr picture);
    platform::ItemPtr splashItem(const char* name, platform::ItemPtr& kept);

    platform::Stage& stage_;
    platform::System& system_;
    platform::Network& network_;
    const platform::Files& files_;
    platform::PictureLoader& pictures_;
    platform::EventLoop& loop_;
    const catalogue::Deployment& deployment_;
    progress::Database& database_;
    Navigation& navigation_;
    std::string banner_;
    std::string imageFile_;
    std::string splashPath_;
    std::shared_ptr<platform::Download> bannerDownload_;
    bool continued_ = false;
    bool pictureLoading_ = false;
    bool pictureUnloaded_ = true;
    platform::ItemPtr background_;
    platform::ItemPtr loaderTxt_;
    platform::ItemPtr loadProgress_;
};

// The banner name as a single file name: the stored name when it is a plain file name,
// "default.jpg" when it is empty or could reach another folder ("/", "\", "..").
std::string safeBannerName(const std::string& stored);

}  // namespace miraty::shell
