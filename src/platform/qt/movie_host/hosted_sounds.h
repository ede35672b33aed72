#pragma once
// The sounds of a movie played in a movie host, played by the app: the host names a sound file
// of the movie's bundle when the movie starts or stops it, and the app plays it from its own
// copy of the bundle (checked here before Qt reads it, registered under a resource root of its
// own). A name that leads outside the bundle is refused with a diagnostic line.
#include <QString>
#include <map>
#include <memory>

#include "platform/files.h"

class QSoundEffect;

namespace miraty::platform::qt {

class HostedSounds {
  public:
    // root: a resource root used by no other movie ("/movie/3").
    HostedSounds(Bytes bundle, QString root);
    ~HostedSounds();
    HostedSounds(const HostedSounds&) = delete;
    HostedSounds& operator=(const HostedSounds&) = delete;

    void cue(const QString& file, bool play);
    void stopAll();
    // True while a sound it was asked to play is still being read (Qt reads sounds on a thread
    // of its own and reports on the event loop); false once each has loaded or failed.
    bool loading() const;

  private:
    bool registered();

    Bytes bundle_;
    QString root_;
    enum class Bundle { Unchecked, Registered, Refused } bundleState_ = Bundle::Unchecked;
    std::map<QString, std::unique_ptr<QSoundEffect>> effects_;
};

}  // namespace miraty::platform::qt
