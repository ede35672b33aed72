/*
 * Runs the text-to-speech engine on a thread of its own. The first say() looks through the
 * installed engines for a Persian voice, and the choice, or the lack of one, holds for the rest of
 * the process. A text's end comes from the engine's state change, from stop() or from the next
 * say(), and goes out with the number in current_.
 */
#include "platform/qt/speech/speech_worker.h"

#include <QLocale>
#include <QMetaObject>
#include <QTextToSpeech>
#include <QVoice>

namespace miraty::platform::qt {
namespace {

// Whether an engine offers a Persian voice, and picks it.
bool choosePersian(QTextToSpeech& engine) {
    for (const QLocale& locale : engine.availableLocales()) {
        if (locale.language() != QLocale::Persian)
            continue;
        engine.setLocale(locale);
        if (!engine.availableVoices().isEmpty())
            return true;
    }
    // Second try, for an engine that does not list the locale: a voice counts only if its own
    // locale is Persian.
    engine.setLocale(QLocale(QLocale::Persian, QLocale::Iran));
    for (const QVoice& voice : engine.availableVoices())
        if (voice.locale().language() == QLocale::Persian) {
            engine.setVoice(voice);
            return true;
        }
    return false;
}

}  // namespace

SpeechWorker& SpeechWorker::instance() {
    // Kept for the whole process: its thread may be inside the engine when the app ends.
    static SpeechWorker* worker = [] {
        auto* thread = new QThread();
        thread->setObjectName("speech");
        auto* w = new SpeechWorker();
        w->moveToThread(thread);
        thread->start();
        return w;
    }();
    return *worker;
}

void SpeechWorker::makeEngine() {
    if (tried_)
        return;
    tried_ = true;
    for (const QString& name : QTextToSpeech::availableEngines()) {
        auto* engine = new QTextToSpeech(name, this);
        if (engine->state() == QTextToSpeech::Error || !choosePersian(*engine)) {
            delete engine;
            continue;
        }
        engine_ = engine;
        // Connected after the choice, so state changes during setup are not told as the end of a
        // text.
        connect(engine, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            if (state == QTextToSpeech::Ready || state == QTextToSpeech::Error)
                end();
        });
        emit engineReady(name, engine->voice().name());
        return;
    }
    emit engineReady(QString(), QString());
}

void SpeechWorker::say(const QString& text, quint64 id) {
    makeEngine();
    // Done before current_ changes, so the end goes out under the old text's number.
    if (speaking_)
        end();
    current_ = id;
    if (!engine_) {
        emit ended(id);
        return;
    }
    speaking_ = true;
    engine_->say(text);
    if (engine_->state() == QTextToSpeech::Error)
        end();
}

void SpeechWorker::stop() {
    if (engine_)
        engine_->stop();
    // Skipped when the engine's stop already led to end() through its state change.
    if (speaking_)
        end();
}

void SpeechWorker::end() {
    speaking_ = false;
    emit ended(current_);
}

}  // namespace miraty::platform::qt
