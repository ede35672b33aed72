/*
 * Says one text at a time and tells its waiter when it is over. say() queues the text to the
 * process-wide worker under a fresh number, and the worker's end signal, the time bound or stop()
 * leads to finish(), which runs the waiter. Without an engine, a posted call to ended() takes the
 * worker's place.
 */
#include "platform/qt/qt_speech.h"

#include <QMetaObject>
#include <atomic>

#include "platform/qt/qt_event_loop.h"
#include "platform/qt/speech_worker.h"
#include "platform/trace.h"

namespace miraty::platform::qt {
namespace {

constexpr const char* kTag = "speech";

// Numbers of texts, unique in the process (the worker serves every run).
quint64 nextId() {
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

// The waiter is dropped unrun, and the time bound is cancelled because its callback uses this
// object.
QtSpeech::~QtSpeech() {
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
        // Posted, so the waiter runs from the loop and not inside say().
        if (done)
            loop_.post(std::move(done));
        return;
    }
    said_.push_back(text);
    trace(kTag, "say: " + text);
    done_ = std::move(done);
    speaking_ = true;
    // A late end of a cut text is ignored: if text 7 gave way to 8, ended(7) no longer matches
    // current_.
    current_ = nextId();
    if (!useEngine_) {
        const quint64 id = current_;
        loop_.post([this, id] { ended(id); });
        return;
    }
    const QString words = QString::fromStdString(text);
    QMetaObject::invokeMethod(&SpeechWorker::instance(), "say", Qt::QueuedConnection,
                              Q_ARG(QString, words), Q_ARG(quint64, current_));
    const quint64 id = current_;
    bound_ = loop_.after(boundMs(static_cast<std::size_t>(words.size())), [this, id] {
        // The timer has fired, so finish() must find nothing left to cancel.
        bound_ = 0;
        if (id != current_ || !speaking_)
            return;
        trace(kTag, "no end told for the text: it counts as said");
        QMetaObject::invokeMethod(&SpeechWorker::instance(), "stop", Qt::QueuedConnection);
        finish();
    });
}

void QtSpeech::stop() {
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
    // State is cleared before done() runs, so the waiter can call say() again at once; a
    // moved-from std::function is not guaranteed to be empty, hence the explicit null.
    speaking_ = false;
    if (bound_ != 0) {
        loop_.cancel(bound_);
        bound_ = 0;
    }
    if (auto done = std::move(done_)) {
        done_ = nullptr;
        done();
    }
}

}  // namespace miraty::platform::qt
