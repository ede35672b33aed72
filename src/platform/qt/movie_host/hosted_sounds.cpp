/*
 * Plays a movie bundle's sound files on cue, keeping one QSoundEffect per cleaned path from its
 * first play until destruction. The bundle is checked and registered at the first cue whose path
 * lies under the root, and the outcome is kept, so a refused bundle is not tried again.
 */
#include "platform/qt/movie_host/hosted_sounds.h"

#include <QDir>
#include <QResource>
#include <QSoundEffect>
#include <QUrl>

#include "platform/qt/movies/movie_bundle_check.h"
#include "platform/qt/movies/movie_sound.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

HostedSounds::HostedSounds(Bytes bundle, QString root)
    : bundle_(std::move(bundle)), root_(std::move(root)) {}

HostedSounds::~HostedSounds() {
    // The effects read from the resource and the resource points into bundle_, so they go in that
    // order, the bytes last.
    effects_.clear();
    if (bundleState_ == Bundle::Registered)
        QResource::unregisterResource(bundle_.data(), root_);
}

bool HostedSounds::registered() {
    if (bundleState_ == Bundle::Unchecked) {
        const bool sound = movieBundleProblem(bundle_.data(), bundle_.size()).empty() &&
                           QResource::registerResource(bundle_.data(), root_);
        bundleState_ = sound ? Bundle::Registered : Bundle::Refused;
    }
    return bundleState_ == Bundle::Registered;
}

void HostedSounds::cue(const QString& file, bool play) {
    const QString path = QDir::cleanPath(root_ + '/' + file);
    // With root "/movie/3", "../4/x.wav" cleans to "/movie/4/x.wav" and fails here. The added
    // slash keeps "/movie/30" out too.
    if (!path.startsWith(root_ + '/') || !registered()) {
        trace("movie", "sound refused: " + file.toStdString());
        return;
    }
    // Stopping a file never played leaves a null entry, hence the null tests in the loops below.
    auto& effect = effects_[path];
    if (!play) {
        if (effect)
            effect->stop();
        return;
    }
    if (!MovieSound::audioEnabled())
        return;
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl(QStringLiteral("qrc:") + path));
    }
    effect->play();
}

bool HostedSounds::loading() const {
    for (const auto& [path, effect] : effects_)
        if (effect && effect->status() == QSoundEffect::Loading)
            return true;
    return false;
}

void HostedSounds::stopAll() {
    for (auto& [path, effect] : effects_)
        if (effect)
            effect->stop();
}

}  // namespace miraty::platform::qt
