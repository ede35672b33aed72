/*
 * Prepares the process for Qt Quick once, then builds the platform services in dependency order
 * and bundles them. The event loop comes first because the stage, network, system, movies and
 * speech all take it. The stage follows because the picture loader, movies, screenshots and the
 * QML engine given to QtSystem depend on it. Platform is built last, from services that already
 * exist. On teardown the stage must let go of speech before the members are destroyed.
 */
#include "platform/qt/qt_runtime.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdlib>

#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/loop/qt_resources.h"
#include "platform/qt/loop/qt_system.h"
#include "platform/qt/loop/qt_trace.h"
#include "platform/qt/movie_displays/movie_runtime_factory.h"
#include "platform/qt/movies/movie_sandbox.h"
#include "platform/qt/speech/qt_speech.h"
#include "platform/qt/stage/qt_picture_loader.h"
#include "platform/qt/stage/qt_screenshot_writer.h"
#include "platform/qt/stage/qt_stage.h"
#include "platform/qt/stage/screen_look.h"
#include "platform/qt/text/persian_display_font.h"
#include "platform/qt/text/persian_display_text.h"
#include "platform/qt/transfers/qt_network.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

void prepareQtEnvironment() {
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    MovieSandbox::limitCallDepth();
    installQtTrace();
    const QDir fonts(QString::fromLatin1(kFontsResource));
    // entryList gives bare file names, so each is joined to the folder again before loading.
    for (const QString& file : fonts.entryList({"*.ttf", "*.otf"}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    // Headless runs draw in software, so pictures of the window need no GPU.
    if (QGuiApplication::platformName() == "offscreen")
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // A missing table is not fatal: it is traced, and the type is registered below with an empty
    // font instead.
    const std::string table = std::string(kFontsResource) + "persian-display-font.tsv";
    std::optional<PersianDisplayFont> font = PersianDisplayFont::load(table);
    if (!font)
        trace("fonts", "no Persian display font table at " + table);
    ScreenLook::registerType();
    PersianDisplayText::registerType(
        std::make_shared<const PersianDisplayFont>(font ? std::move(*font) : PersianDisplayFont{}));
}

QtRuntime::QtRuntime(const platform::Directories& dirs, const QtRuntimeOptions& options) {
    // Must precede the stage: Qt Quick accepts a graphics API choice only before its first window
    // is made.
    prepareQtEnvironment();
    loop_ = std::make_unique<QtEventLoop>(options.manualClock);
    files_ = std::make_unique<platform::Files>(dirs);
    // A folder of the caller's gets a slash at its end: "/tmp/s" becomes "/tmp/s/".
    stage_ = std::make_unique<QtStage>(
        options.screensDir.empty() ? std::string(kScreensResource) : options.screensDir + "/",
        *loop_, options.fullScreen);
    ScreenLook::setTextScale(stage_->engine(), options.textScale);
    network_ = std::make_unique<QtNetwork>(*loop_, options.caCertificate);
    system_ = std::make_unique<QtSystem>(*loop_, &stage_->engine());
    pictures_ = std::make_unique<QtPictureLoader>(*stage_);
    MovieHostOptions hosts{options.movieHostProgram, {}};
    hosts.limits.memoryBytes = options.movieMemoryBytes;
    movies_ = makeMovieRuntime(*loop_, *stage_, std::move(hosts));
    stage_->setDefaultBackAction([this] { system_->exitApp(); });
    std::string shots = options.screenshotDir;
    // The option wins over the environment variable; if both are empty, screenshots_ stays null
    // and no pictures are written.
    if (shots.empty())
        if (const char* env = std::getenv("MIRATY_SCREENSHOT_DIR"))
            shots = env;
    if (!shots.empty())
        screenshots_ = std::make_unique<QtScreenshotWriter>(*stage_, shots);
    speech_ = std::make_unique<QtSpeech>(*loop_, options.speechAutomatic, options.speechEngine);
    speech_->setNarration(Narration(dirs.install, files_->inStorage("orvane/miraty/")));
    stage_->setSpeech(speech_.get());
    platform_ = std::unique_ptr<platform::Platform>(new platform::Platform{
        *loop_, *stage_, *files_, *network_, *system_, *pictures_, *movies_, *speech_});
}

// speech_ is declared after stage_ and so destroyed first; clearing the stage's pointer here keeps
// it from outliving the object.
QtRuntime::~QtRuntime() {
    if (stage_)
        stage_->setSpeech(nullptr);
}

bool QtRuntime::addCaCertificate(const std::string& pemFile) {
    return network_->addCaCertificate(pemFile);
}

}  // namespace miraty::platform::qt
