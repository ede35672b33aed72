#pragma once
// A sound of a movie ("MovieSound" in "MiratyMovie" 1.0): a WAV file of the movie's bundle that
// starts when the movie enters `frame` (0: only when the movie's script calls play()).
#include <QObject>
#include <QQmlParserStatus>
#include <QUrl>
#include <functional>

class QSoundEffect;

namespace miraty::platform::qt {

class MovieSound : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int frame READ frame WRITE setFrame NOTIFY frameChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

  public:
    explicit MovieSound(QObject* parent = nullptr);
    ~MovieSound() override;

    QUrl source() const { return source_; }
    void setSource(const QUrl& source);
    int frame() const { return frame_; }
    void setFrame(int frame);
    // True from play() until stop() or the end of the sound.
    bool playing() const { return playing_; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void stop();

    void classBegin() override {}
    void componentComplete() override;

    // Whether sounds reach an audio device; off in headless runs, where sounds only keep
    // their playing state.
    static void setAudioEnabled(bool enabled);
    static bool audioEnabled();
    // In a movie host: each start and stop of a sound goes to cue (the sound's file in the
    // bundle, below its root) instead of an audio device; the app plays it.
    using Cue = std::function<void(const QString& file, bool play)>;
    static void setCue(Cue cue);

  signals:
    void sourceChanged();
    void frameChanged();
    void playingChanged();

  private:
    bool sourceAllowed() const;
    // The sound's file below its bundle's root.
    QString fileInBundle() const;
    void setPlaying(bool playing);

    QUrl source_;
    int frame_ = 0;
    bool playing_ = false;
    QSoundEffect* effect_ = nullptr;
};

}  // namespace miraty::platform::qt
