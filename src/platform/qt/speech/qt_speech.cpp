/*
 * Tracks one text at a time, said by a recording if there is one, otherwise by the shared worker.
 * Each text gets a number in current_, and ends told by the worker, an effect or a posted call
 * come through ended(), which ignores numbers that are out of date. finish() then clears the state
 * and calls the text's waiter, and the timer in bound_ covers an engine that reports no end.
 */
#include "platform/qt/speech/qt_speech.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QSoundEffect>
#include <QUrl>
#include <atomic>

#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/speech/speech_worker.h"
#include "platform/trace.h"

namespace miraty::platform::qt {
namespace {

constexpr const char* kTag = "speech";

// Numbers of texts, unique in the process (the worker serves every run).
quint64 nextId() {
    // Numbers start at 1, so the initial current_ of 0 belongs to no text.
    static std::atomic<quint64> id{0};
    return ++id;
}

}  // namespace

QtSpeech::QtSpeech(QtEventLoop& loop, bool automatic, bool useEngine)
    : loop_(loop), automatic_(automatic), useEngine_(useEngine) {
    if (!useEngine_)
        return;
    SpeechWorker& worker = SpeechWorker::instance();
    connect(&worker, &SpeechWorker::ended, this, [this](quint64 id) { ended(id); });
    connect(
        &worker, &SpeechWorker::engineReady, this, [](const QString& engine, const QString& voice) {
            trace(kTag, engine.isEmpty()
                            ? std::string("no engine speaks Persian")
                            : "engine " + engine.toStdString() + ", voice " + voice.toStdString());
        });
}

QtSpeech::~QtSpeech() {
    // The waiter is dropped uncalled, and the timer below is cancelled because its callback holds
    // this object.
    done_ = nullptr;
    if (bound_ != 0)
        loop_.cancel(bound_);
    if (speaking_ && useEngine_)
        QMetaObject::invokeMethod(&SpeechWorker::instance(), "stop", Qt::QueuedConnection);
}

void QtSpeech::say(const std::string& text, std::function<void()> done) {
    // the text being said is cut short: its waiter goes on
    if (speaking_)
        finish();
    if (text.empty()) {
        if (done)
            loop_.post(std::move(done));
        return;
    }
    said_.push_back(text);
    trace(kTag, "say: " + text);
    done_ = std::move(done);
    speaking_ = true;
    current_ = nextId();
    if (narration_) {
        if (const auto recording = narration_->recordingOf(text)) {
            playRecording(*recording, current_);
            return;
        }
    }
    // Posting the end keeps done from running inside say(), before the caller has got control
    // back.
    if (!useEngine_) {
        const quint64 id = current_;
        loop_.post([this, id] { ended(id); });
        return;
    }
    const QString words = QString::fromStdString(text);
    QMetaObject::invokeMethod(&SpeechWorker::instance(), "say", Qt::QueuedConnection,
                              Q_ARG(QString, words), Q_ARG(quint64, current_));
    const quint64 id = current_;
    // The length is counted in UTF-16 units, not UTF-8 bytes, which would count a Persian letter
    // twice: 20 letters get 2000 + 150 * 20 = 5000.
    bound_ = loop_.after(boundMs(static_cast<std::size_t>(words.size())), [this, id] {
        // The timer has fired, so finish() must find nothing to cancel.
        bound_ = 0;
        if (id != current_ || !speaking_)
            return;
        trace(kTag, "no end told for the text: it counts as said");
        QMetaObject::invokeMethod(&SpeechWorker::instance(), "stop", Qt::QueuedConnection);
        finish();
    });
}

void QtSpeech::playRecording(const std::string& path, quint64 id) {
    narrated_.push_back(path);
    trace(kTag, "narration: " + path);
    if (recording_) {
        recording_->stop();
        // Deleted later, because a waiter called from this effect's own signal may be what started
        // the next text.
        recording_->deleteLater();
        recording_ = nullptr;
    }
    // Without an audio output there is nothing to play it on (headless runs): it ends at once.
    if (!useEngine_ || QMediaDevices::audioOutputs().isEmpty()) {
        loop_.post([this, id] { ended(id); });
        return;
    }
    auto* effect = new QSoundEffect(this);
    recording_ = effect;
    // playingChanged also comes at the start, so an end is told only when the effect no longer
    // plays.
    connect(effect, &QSoundEffect::playingChanged, this, [this, effect, id] {
        if (!effect->isPlaying() && effect->status() == QSoundEffect::Ready)
            ended(id);
    });
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect, id] {
        if (effect->status() == QSoundEffect::Error)
            ended(id);
    });
    effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    effect->play();
}

void QtSpeech::stop() {
    if (recording_)
        recording_->stop();
    // Stopping the recording may already have ended the text through playingChanged.
    if (!speaking_)
        return;
    if (useEngine_)
        QMetaObject::invokeMethod(&SpeechWorker::instance(), "stop", Qt::QueuedConnection);
    finish();
}

void QtSpeech::ended(quint64 id) {
    if (id == current_ && speaking_)
        finish();
}

void QtSpeech::finish() {
    speaking_ = false;
    if (bound_ != 0) {
        loop_.cancel(bound_);
        bound_ = 0;
    }
    // Taken out first: done may call say(), which stores a new waiter in done_.
    if (auto done = std::move(done_)) {
        done_ = nullptr;
        done();
    }
}

}  // namespace miraty::platform::qt
