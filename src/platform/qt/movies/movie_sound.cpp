/*
 * Plays a bundle's sounds by one of two routes: a cue callback when one is set, otherwise a
 * QSoundEffect when audio is on. With neither, only the playing state changes. The callback and
 * the audio switch are shared by all sounds of the process.
 */
#include "platform/qt/movies/movie_sound.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSoundEffect>

#include "platform/qt/movies/movie_sandbox.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

namespace {
bool audio = true;
MovieSound::Cue& cue() {
    static MovieSound::Cue instance;
    return instance;
}
}  // namespace

void MovieSound::setAudioEnabled(bool enabled) {
    audio = enabled;
}

bool MovieSound::audioEnabled() {
    return audio;
}

void MovieSound::setCue(Cue c) {
    cue() = std::move(c);
}

QString MovieSound::fileInBundle() const {
    QQmlEngine* engine = qmlEngine(this);
    const QString root = engine ? MovieSandbox::rootOf(*engine) : QString();
    // With the root "/movie/17" (9 characters), "qrc:/movie/17/a/b.wav" has the path
    // "/movie/17/a/b.wav"; dropping 9 + 1 characters leaves "a/b.wav".
    return QDir::cleanPath(source_.path()).mid(root.size() + 1);
}

MovieSound::MovieSound(QObject* parent) : QObject(parent) {}

MovieSound::~MovieSound() = default;

void MovieSound::setSource(const QUrl& source) {
    if (source == source_)
        return;
    // Before source_ changes, so that the stop cue still names the old file.
    stop();
    source_ = source;
    if (effect_) {
        delete effect_;
        effect_ = nullptr;
    }
    emit sourceChanged();
}

void MovieSound::setFrame(int frame) {
    if (frame == frame_)
        return;
    frame_ = frame;
    emit frameChanged();
}

void MovieSound::componentComplete() {
    // A relative source is resolved against the QML file that declares it; sourceAllowed() then
    // judges the full address.
    if (QQmlContext* context = qmlContext(this); context && source_.isRelative())
        setSource(context->resolvedUrl(source_));
}

bool MovieSound::sourceAllowed() const {
    QQmlEngine* engine = qmlEngine(this);
    return engine && MovieSandbox::inBundle(*engine, source_);
}

void MovieSound::play() {
    if (!sourceAllowed()) {
        trace("movie", "sound refused: " + source_.toString().toStdString());
        return;
    }
    if (cue()) {
        cue()(fileInBundle(), true);
    } else if (audio) {
        if (!effect_) {
            effect_ = new QSoundEffect(this);
            effect_->setSource(source_);
            connect(effect_, &QSoundEffect::playingChanged, this, [this] {
                // Only a loaded effect that fell silent counts as the end of the sound.
                if (!effect_->isPlaying() && effect_->status() == QSoundEffect::Ready)
                    setPlaying(false);
            });
        }
        effect_->play();
    }
    // On the cue route, or with audio off, nothing here notices the end, so this stays true until
    // stop().
    setPlaying(true);
}

void MovieSound::stop() {
    if (effect_)
        effect_->stop();
    // Tested before the state is cleared below; a second stop() sends no cue.
    if (cue() && playing_)
        cue()(fileInBundle(), false);
    setPlaying(false);
}

void MovieSound::setPlaying(bool playing) {
    if (playing == playing_)
        return;
    playing_ = playing;
    emit playingChanged();
}

}  // namespace miraty::platform::qt
