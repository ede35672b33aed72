/*
 * Makes the movie item and sound available to QML.
 */
#include "platform/qt/movies/movie_types.h"

#include <QQmlEngine>

#include "platform/qt/movies/movie_item.h"
#include "platform/qt/movies/movie_sound.h"

namespace miraty::platform::qt {

void registerMovieTypes() {
    // The initializer of a function's static runs once, so repeated calls register nothing again.
    static const bool done = [] {
        qmlRegisterType<MovieItem>("MiratyMovie", 1, 0, "Movie");
        qmlRegisterType<MovieSound>("MiratyMovie", 1, 0, "MovieSound");
        return true;
    }();
    (void)done;
}

}  // namespace miraty::platform::qt
