#pragma once
// The copy of the app that holds a storage answers a second copy started on it: the second asks
// over a local socket (named after the storage folder, open to this user only), and the first
// raises and activates its windows, where the window system allows it (X11 does; Wayland and
// the offscreen platform leave it to the user). Nothing is written to the storage.
#include <QLocalServer>
#include <QObject>
#include <string>

namespace miraty::platform::qt {

class InstanceBeacon : public QObject {
  public:
    // Listens for the asks of later copies on storageDir; the caller holds its storage lock (so
    // a socket a killed holder left behind is taken over).
    explicit InstanceBeacon(const std::string& storageDir);

    // A second copy's ask to the copy holding storageDir to come forward; true when one
    // answered within timeoutMs.
    static bool askToComeForward(const std::string& storageDir, int timeoutMs = 1000);

  private:
    void comeForward();
    QLocalServer server_;
};

}  // namespace miraty::platform::qt
