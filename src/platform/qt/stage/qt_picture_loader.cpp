/*
 * Decodes a picture file on the global thread pool and hands it over as a stage object on the
 * loader's own thread. Each load() and unload() raises generation_, and a result that comes back
 * with an older number is dropped, so only the latest request can deliver.
 */
#include "platform/qt/stage/qt_picture_loader.h"

#include <QImageReader>
#include <QRunnable>
#include <QThreadPool>

#include "platform/qt/stage/qt_picture_item.h"
#include "platform/qt/stage/qt_stage.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

QtPictureLoader::QtPictureLoader(QtStage& stage, QObject* parent)
    : QObject(parent), stage_(stage), alive_(std::make_shared<bool>(true)) {}

// The flag stops results already queued; it is read and written on the loader's thread only. The
// wait covers the whole global pool, so other work there delays destruction too.
QtPictureLoader::~QtPictureLoader() {
    *alive_ = false;
    QThreadPool::globalInstance()->waitForDone();  // no decoder may post to a gone loader
}

void QtPictureLoader::load(const std::string& path,
                           std::function<void(ItemPtr picture)> onComplete) {
    const std::uint64_t generation = ++generation_;
    ++pending_;
    QtPictureLoader* self = this;
    std::shared_ptr<bool> alive = alive_;
    QThreadPool::globalInstance()->start([self, alive, generation, path, onComplete] {
        QImageReader reader(QString::fromStdString(path));
        QImage image = reader.read();
        const std::string error = image.isNull() ? reader.errorString().toStdString() : "";
        // Back to the event thread (the loader's thread) with the result.
        QMetaObject::invokeMethod(
            self,
            [self, alive, generation, path, onComplete, image = std::move(image), error] {
                if (!*alive)
                    return;
                // Counted down before the generation check, so that dropped loads do not leave
                // busy() true.
                --self->pending_;
                if (generation != self->generation_)
                    return;  // unloaded or replaced
                // A failed load is only traced: onComplete is not called.
                if (image.isNull()) {
                    trace("picture", "cannot load " + path + ": " + error);
                    return;
                }
                // Items are made here, not in the decoder, because they belong to the event
                // thread.
                auto* item = new QtPictureItem(image);
                item->setParent(self->stage_.offScreenPool());
                self->picture_ = self->stage_.wrap(item, true);
                if (onComplete)
                    onComplete(self->picture_);
            },
            Qt::QueuedConnection);
    });
}

void QtPictureLoader::unload() {
    ++generation_;
    picture_.reset();
}

}  // namespace miraty::platform::qt
