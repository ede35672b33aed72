#pragma once
// The root type of every movie ("Movie" in the QML module "MiratyMovie" 1.0): numbered frames
// from 1 that advance at the movie's own frame rate, driven by the app's display updates, so
// a movie runs on the app's clock (and on the manual clock in tests). Movies author their
// motion against currentFrame (Qt Quick Timeline keyframes) and their sounds as MovieSound
// children that start when their frame is entered.
#include <QQuickItem>

namespace miraty::platform::qt {

class MovieSound;

class MovieItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int totalFrames READ totalFrames WRITE setTotalFrames NOTIFY totalFramesChanged)
    Q_PROPERTY(int currentFrame READ currentFrame NOTIFY currentFrameChanged)
    Q_PROPERTY(double frameRate READ frameRate WRITE setFrameRate NOTIFY frameRateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

  public:
    explicit MovieItem(QQuickItem* parent = nullptr);

    int totalFrames() const { return total_; }
    void setTotalFrames(int total);
    int currentFrame() const { return current_; }
    double frameRate() const { return frameRate_; }
    void setFrameRate(double rate);
    bool playing() const { return playing_; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void gotoAndPlay(int frame);
    Q_INVOKABLE void gotoAndStop(int frame);

    // Called by the runtime: enters frame 1 once the movie is shown.
    void begin();
    // Called by the runtime once per display update, at displayRate updates per second.
    void displayUpdate(int displayRate);
    // Whether the next display update would change anything: while playing, and once after a
    // frame was entered (the update that shows it).
    bool wantsDisplayUpdate() const { return playing_ || updatesSinceEntered_ == 0; }
    // How many of the next display updates (at most `most`) would enter no frame and change
    // nothing this item tells: 0 when the very next one may.
    int idleUpdates(int displayRate, int most) const;
    // Stops every sound of this movie.
    void stopSounds();
    int playingSounds() const;

  signals:
    void totalFramesChanged();
    void currentFrameChanged();
    void frameRateChanged();
    void playingChanged();

  private:
    void setPlaying(bool playing);
    void enterFrame(int frame);
    QList<MovieSound*> sounds() const;

    int total_ = 1;
    int current_ = 1;
    double frameRate_ = 24;
    double accumulated_ = 0;
    int updatesSinceEntered_ = 0;  // display updates since the current frame was entered
    bool playing_ = true;
};

}  // namespace miraty::platform::qt
