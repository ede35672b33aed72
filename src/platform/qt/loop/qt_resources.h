#pragma once
// Where the app's built-in resources live: the screens module, the planet sounds and the
// fonts. A folder name is either one of these or a folder on disk ending in '/'.
#include <QString>
#include <QUrl>

namespace miraty::platform::qt {

inline constexpr const char* kScreensResource = ":/qt/qml/Miraty/Screens/";
inline constexpr const char* kSoundsResource = ":/miraty/sounds/";
inline constexpr const char* kFontsResource = ":/miraty/fonts/";

// The URL of a path that is either a resource (":/...") or a file on disk.
inline QUrl resourceOrFileUrl(const QString& path) {
    if (path.startsWith(QStringLiteral(":/")))
        return QUrl(QStringLiteral("qrc") + path);
    return QUrl::fromLocalFile(path);
}

}  // namespace miraty::platform::qt
