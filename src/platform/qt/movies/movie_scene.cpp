#include "platform/qt/movies/movie_scene.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickGraphicsDevice>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <cmath>

#include "platform/qt/pictures/damage_probe.h"
#include "platform/qt/pictures/screen_pixels.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

namespace {
// Pictures larger than this on a side are not drawn (a movie claiming a huge size).
constexpr int kMaxSide = 4096;
// Pictures of a movie's items are not kept in Qt's picture cache: the scene's texture of a
// cached picture outlives the scene (the software scene graph of a render control never drops
// it). Switched off before the item is first drawn, so only the uncached copy gets a texture,
// which goes with its item. An item's property change runs its scripts: called inside the
// movie's watched work.
void uncachePictures(QQuickItem* item) {
    static const char* kCache = "cache";
    if (item->metaObject()->indexOfProperty(kCache) >= 0 && item->property(kCache).toBool())
        item->setProperty(kCache, false);
    for (QQuickItem* child : item->childItems())
        uncachePictures(child);
}

// A picture over the same memory that does not share the given picture's data: a copy of the
// picture itself would make the next drawing into it copy its memory first.
QImage over(const QImage& memory) {
    return QImage(memory.constBits(), memory.width(), memory.height(), memory.bytesPerLine(),
                  memory.format());
}

}  // namespace

// A context and an offscreen surface of the scene's own, and the texture it draws into.
struct MovieScene::Gl {
    QOpenGLContext context;
    QOffscreenSurface surface;
    GLuint texture = 0;
    GLuint framebuffer = 0;

    bool current() { return context.makeCurrent(&surface); }
    void dropTarget() {
        if (!texture || !current())
            return;
        QOpenGLFunctions* f = context.functions();
        f->glDeleteFramebuffers(1, &framebuffer);
        f->glDeleteTextures(1, &texture);
        texture = framebuffer = 0;
    }
    bool makeTarget(QSize size) {
        dropTarget();
        if (!current())
            return false;
        QOpenGLFunctions* f = context.functions();
        f->glGenTextures(1, &texture);
        f->glBindTexture(GL_TEXTURE_2D, texture);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, nullptr);
        f->glBindTexture(GL_TEXTURE_2D, 0);
        f->glGenFramebuffers(1, &framebuffer);
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        const bool complete =
            f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        f->glBindFramebuffer(GL_FRAMEBUFFER, context.defaultFramebufferObject());
        return complete;
    }
    // The texture's pixels, top row first.
    QImage read(QSize size) {
        QImage picture(size, QImage::Format_RGBA8888_Premultiplied);
        QOpenGLFunctions* f = context.functions();
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        f->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        picture.bits());
        f->glBindFramebuffer(GL_FRAMEBUFFER, context.defaultFramebufferObject());
        return picture.mirrored();
    }
};

MovieScene::MovieScene()
    : control_(std::make_unique<QQuickRenderControl>()),
      window_(std::make_unique<QQuickWindow>(control_.get())) {
    window_->setColor(Qt::transparent);
    root()->setTransformOrigin(QQuickItem::TopLeft);
    std::weak_ptr<bool> dirty = dirty_;
    const auto mark = [dirty] {
        if (auto d = dirty.lock())
            *d = true;
    };
    QObject::connect(control_.get(), &QQuickRenderControl::sceneChanged, mark);
    QObject::connect(control_.get(), &QQuickRenderControl::renderRequested, mark);
}

MovieScene::~MovieScene() {
    // The scene graph goes with the context current that made it.
    if (gl_)
        gl_->current();
    // The software scene graph's textures of pictures of items gone are dropped by a sync (a
    // scene graph that never drew, as the checker's, has nothing to drop).
    const bool software =
        window_->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (!failed_ && !gl_ && software) {
        control_->polishItems();
        control_->sync();
    }
    window_.reset();
    control_.reset();
    if (gl_)
        gl_->dropTarget();
}

QQuickItem* MovieScene::root() const {
    return window_->contentItem();
}

QSizeF MovieScene::contentSize() const {
    double w = 1, h = 1;
    for (QQuickItem* child : root()->childItems()) {
        if (child == probe_)
            continue;
        w = std::max(w, child->x() + child->width());
        h = std::max(h, child->y() + child->height());
    }
    return {w, h};
}

QPointF MovieScene::toWindow(QPointF rootPoint) const {
    return root()->mapToScene(rootPoint);
}

bool MovieScene::prepare(QSize pixels) {
    // The scene graph in use is the app's: software when its windows draw in software.
    const bool software =
        window_->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (!software && QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) {
        trace("movie", "movies are drawn with the software or the OpenGL scene graph only");
        return false;
    }
    if (!software && !gl_) {
        gl_ = std::make_unique<Gl>();
        gl_->context.setFormat(QSurfaceFormat::defaultFormat());
        gl_->surface.setFormat(QSurfaceFormat::defaultFormat());
        if (!gl_->context.create()) {
            trace("movie", "no OpenGL context for the movie's scene");
            return false;
        }
        gl_->surface.setFormat(gl_->context.format());
        gl_->surface.create();
        window_->setGraphicsDevice(QQuickGraphicsDevice::fromOpenGLContext(&gl_->context));
    }
    if (pixels != pixels_) {
        pixels_ = pixels;
        if (!takeTarget(pixels))
            return false;
        if (software) {
            // The renderer scales by the window's pixel ratio itself: a picture that says
            // it has one would be scaled twice by its painter.
            window_->setRenderTarget(
                QQuickRenderTarget::fromPaintDevice(target_ ? target_ : &picture_));
        } else {
            if (!gl_->makeTarget(pixels)) {
                trace("movie", "no OpenGL texture for the movie's scene");
                return false;
            }
            window_->setRenderTarget(QQuickRenderTarget::fromOpenGLTexture(gl_->texture, pixels));
        }
    }
    // The software scene graph needs no initialising (and must not be).
    if (!initialized_ && gl_) {
        if (!gl_->current())
            return false;
        initialized_ = control_->initialize();
        if (!initialized_) {
            trace("movie", "the movie's scene cannot be drawn");
            return false;
        }
    }
    return true;
}

void MovieScene::drawInto(PictureMemory memory) {
    memory_ = std::move(memory);
    if (!probe_)
        probe_ = new DamageProbe(root());
    target_ = nullptr;
    pixels_ = QSize();  // the next picture takes its memory from the giver
}

bool MovieScene::takeTarget(QSize pixels) {
    target_ = nullptr;
    if (!memory_) {
        picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture_.fill(Qt::transparent);
        return true;
    }
    picture_ = QImage();
    target_ = memory_(pixels);
    if (!target_ || target_->size() != pixels ||
        target_->format() != QImage::Format_ARGB32_Premultiplied) {
        trace("movie", "no memory to draw the movie's picture into");
        target_ = nullptr;
        return false;
    }
    target_->fill(Qt::transparent);
    return true;
}

QImage MovieScene::render(double scale) {
    if (failed_ || !(scale > 0))
        return {};
    const QSizeF content = contentSize();
    const QSize pixels(pixelsCovering(content.width(), scale),
                       pixelsCovering(content.height(), scale));
    if (pixels.width() > kMaxSide || pixels.height() > kMaxSide || pixels.isEmpty())
        return {};
    const bool newTarget = pixels != pixels_;  // cleared memory: every pixel is drawn anew
    if (!prepare(pixels)) {
        failed_ = true;
        return {};
    }
    const double dpr = window_->effectiveDevicePixelRatio();
    if (scale != scale_) {
        scale_ = scale;
        root()->setScale(scale / dpr);
    }
    const QSize logical(static_cast<int>(std::ceil(pixels.width() / dpr)),
                        static_cast<int>(std::ceil(pixels.height() / dpr)));
    if (window_->size() != logical)
        window_->setGeometry(QRect(QPoint(), logical));
    uncachePictures(root());
    if (gl_ && !gl_->current())
        return {};
    if (probe_) {
        probe_->setSize(content);
        probe_->forget();
    }
    control_->polishItems();
    control_->beginFrame();
    control_->sync();
    control_->render();
    control_->endFrame();
    *dirty_ = false;
    // The probe is told only while it lies whole over the scene (a movie's script can reach it).
    const bool probed = probe_ && !gl_ && !newTarget && target_ && probe_->isVisible() &&
                        probe_->opacity() == 1 && probe_->parentItem() == root() &&
                        probe_->position().isNull() && probe_->size() == content;
    damage_ = probed ? probe_->damage() : QRegion(QRect(QPoint(), pixels));
    if (!gl_)
        return target_ ? over(*target_) : picture_;
    QImage read = gl_->read(pixels);
    if (!target_)
        return read;
    read.convertTo(QImage::Format_ARGB32_Premultiplied);
    std::copy_n(read.constBits(), read.sizeInBytes(), target_->bits());
    return over(*target_);
}

void MovieScene::polish() {
    control_->polishItems();
}

bool MovieScene::deliver(QEvent* event) {
    QCoreApplication::sendEvent(window_.get(), event);
    return event->isAccepted();
}

}  // namespace miraty::platform::qt
