// Entry point: finds the install directory, the deployment data ($MIRATY_DEPLOY_DIR, else the
// install directory's deploy/) and app-private storage, prepares Qt and runs the
// app until it ends itself. "--full-screen" or "--window" on the command line says how it
// shows; without either the deployment data or the session decides. "--movie-host" makes it a
// movie host process of the app's instead.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/qt/loop/already_open_notice.h"
#include "platform/qt/loop/instance_beacon.h"
#include "platform/qt/loop/qt_system.h"
#include "platform/qt/movie_host/host_main.h"
#include "platform/qt/qt_runtime.h"
#include "platform/storage_lock.h"
#include "platform/trace.h"

namespace {

std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The install directory beside the executable (<prefix>/share/miraty for <prefix>/bin/miraty,
// wherever the tree was installed), or $MIRATY_INSTALL_DIR.
std::string installDir() {
    if (auto dir = fromEnvironment("MIRATY_INSTALL_DIR"); !dir.empty())
        return dir;
    const QDir exeDir(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(exeDir.filePath(MIRATY_INSTALL_DIR_FROM_BIN)).toStdString();
}

// The app-private storage directory, or $MIRATY_STORAGE_DIR.
std::string storageDir() {
    if (auto dir = fromEnvironment("MIRATY_STORAGE_DIR"); !dir.empty())
        return dir;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
}

// The session as the environment and Qt's platform tell it.
miraty::platform::SessionFacts sessionFacts() {
    miraty::platform::SessionFacts session;
    session.qtPlatform = QGuiApplication::platformName().toStdString();
    for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION"})
        session.desktops.push_back(fromEnvironment(name));
    return session;
}

// The arguments Qt left (Qt takes its own, such as -platform, first).
std::vector<std::string> arguments() {
    std::vector<std::string> list;
    for (const QString& a : QCoreApplication::arguments())
        list.push_back(a.toStdString());
    return list;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The app's movies play in processes of this program's own.
    if (miraty::platform::qt::isMovieHostCommand(argc, argv))
        return miraty::platform::qt::runMovieHost(argc, argv);
    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName("pellucor");
    QCoreApplication::setApplicationName("miraty");
    miraty::platform::qt::prepareQtEnvironment();

    miraty::app::AppOptions options;
    options.dirs.install = installDir();
    options.dirs.appStorage = storageDir();
    options.deployDir = fromEnvironment("MIRATY_DEPLOY_DIR");
    QDir().mkpath(QString::fromStdString(options.dirs.appStorage));
    // One copy of the app per storage, before anything in it is touched.
    const miraty::platform::StorageLock lock(options.dirs.appStorage);
    if (lock.heldByAnother()) {
        miraty::trace("app",
                      "Miraty is already open on this storage; this copy ends without touching it");
        // The open copy comes forward where the window system allows it; this one says why it
        // ends either way.
        if (!miraty::platform::qt::InstanceBeacon::askToComeForward(options.dirs.appStorage))
            miraty::trace("app", "the open copy did not answer");
        return miraty::platform::qt::showAlreadyOpenNotice();
    }
    if (!lock.problem().empty())
        miraty::trace("app", "running without the storage lock: " + lock.problem());
    options.screenshotDir = fromEnvironment("MIRATY_SCREENSHOT_DIR");
    options.screenMode = miraty::platform::screenModeFlag(arguments())
                             .value_or(miraty::platform::ScreenMode::Session);
    options.session = sessionFacts();
    options.movieHostProgram = QCoreApplication::applicationFilePath().toStdString();

    const miraty::platform::qt::InstanceBeacon beacon(options.dirs.appStorage);
    miraty::app::App app(std::move(options));
    app.start();
    // An end asked for before the event loop runs (QCoreApplication::exit does nothing then).
    if (app.runtime().system().exited())
        return 0;
    return application.exec();
}
