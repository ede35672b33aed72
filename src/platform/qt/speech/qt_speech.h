#pragma once
// Speech on Qt TextToSpeech: the first engine that offers a Persian voice (speech-dispatcher
// with espeak-ng's Persian on Linux, the system's engine on Android), run by the process's
// speech worker on its own thread. Without an engine a text ends at once (on a later turn), so
// nothing waits for a voice that cannot come; a text whose end the engine does not tell
// (speech-dispatcher without an audio output keeps "speaking", and an engine still being made
// says nothing yet) counts as said once it has had ample time, so whatever waits goes on.
// Where the install or a pack carries a recording of a text (see narration.h), the recording
// plays instead of the voice.
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/speech/narration.h"
#include "platform/speech.h"

class QSoundEffect;

namespace miraty::platform::qt {

class QtEventLoop;

class QtSpeech : public QObject, public platform::Speech {
    Q_OBJECT
  public:
    // automatic: focus and messages are spoken by themselves. useEngine false: nothing is
    // said aloud (every text ends at once).
    QtSpeech(QtEventLoop& loop, bool automatic, bool useEngine = true);
    ~QtSpeech() override;

    // The longest a text of n characters may take before it counts as said.
    static int boundMs(std::size_t characters) { return 2000 + 150 * static_cast<int>(characters); }

    void say(const std::string& text, std::function<void()> done) override;
    using platform::Speech::say;
    void stop() override;
    bool speaking() const override { return speaking_; }
    bool automatic() const override { return automatic_; }
    const std::vector<std::string>& said() const override { return said_; }

    // Where recordings are looked for (none set: every text is spoken by the voice).
    void setNarration(std::optional<Narration> narration) { narration_ = std::move(narration); }
    // The recordings played instead of the voice, in order.
    const std::vector<std::string>& narrated() const { return narrated_; }

  private:
    void ended(quint64 id);
    // Plays a recording as text number id; false when nothing can play it.
    void playRecording(const std::string& path, quint64 id);
    void finish();

    QtEventLoop& loop_;
    bool automatic_;
    bool useEngine_;
    bool speaking_ = false;
    quint64 current_ = 0;
    std::function<void()> done_;
    std::uint64_t bound_ = 0;  // the timer that ends a text the engine does not end
    std::vector<std::string> said_;
    std::optional<Narration> narration_;
    std::vector<std::string> narrated_;
    QSoundEffect* recording_ = nullptr;
};

}  // namespace miraty::platform::qt
