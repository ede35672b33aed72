/*
 * Runs the bundle check, then mounts a passing bundle under a root of its own, reads its entries
 * and unmounts it.
 */
#include "movie_bundle_exercise.h"

#include <QDirIterator>
#include <QFile>
#include <QResource>

#include "platform/qt/movies/movie_bundle_check.h"

namespace miraty::test {

bool exerciseMovieBundle(const std::uint8_t* bytes, std::size_t size) {
    // The check has to come first: registerResource takes no size, so Qt relies on the offsets
    // inside the bytes.
    if (!platform::qt::movieBundleProblem(bytes, size).empty())
        return false;
    const QString root = QStringLiteral("/fuzzed");
    // A refusal by Qt still answers true, since the result tells only of the check.
    if (!QResource::registerResource(bytes, root))
        return true;
    QDirIterator it(QStringLiteral(":") + root, QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QResource resource(path);
        (void)resource.uncompressedData();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            (void)file.readAll();
    }
    // Qt keeps the pointer and makes no copy, so this must happen before the caller frees bytes.
    QResource::unregisterResource(bytes, root);
    return true;
}

}  // namespace miraty::test
