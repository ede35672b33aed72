#pragma once
// The speech engine on a thread of its own: making an engine can take long (speech-dispatcher
// lists every voice it has, thousands with the MBROLA voices, and a daemon that is just
// starting answers slowly), and nothing of that may hold the event thread. One worker serves
// the whole process and lives as long as it does; the app talks to it through queued calls.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

class QTextToSpeech;

namespace miraty::platform::qt {

class SpeechWorker : public QObject {
    Q_OBJECT
  public:
    // The process's worker, its thread started at the first call.
    static SpeechWorker& instance();

  public slots:
    // Says text as number id (cutting short what is being said); ended(id) follows once it
    // has been said, cut short, or could not be said (no engine speaks Persian).
    void say(const QString& text, quint64 id);
    void stop();

  signals:
    void ended(quint64 id);
    // Told once, when the engine is made (empty name: none speaks Persian).
    void engineReady(const QString& engine, const QString& voice);

  private:
    SpeechWorker() = default;
    void makeEngine();
    void end();

    bool tried_ = false;
    QTextToSpeech* engine_ = nullptr;
    quint64 current_ = 0;
    bool speaking_ = false;
};

}  // namespace miraty::platform::qt
