#pragma once
// The one object a movie reaches the app through: `host` in the movie's engine, with
// host.evaluate(a1, a2, b1, b2, c1, c2, d1, d2) and host.home_Clicked().
#include <QObject>

#include "platform/movie.h"

namespace miraty::platform::qt {

class MovieHostBridge : public QObject {
    Q_OBJECT
  public:
    explicit MovieHostBridge(QObject* parent = nullptr) : QObject(parent) {}

    void setHost(MovieHost* host) { host_ = host; }

    Q_INVOKABLE void evaluate(double a1, double a2, double b1, double b2, double c1, double c2,
                              double d1, double d2);
    Q_INVOKABLE void home_Clicked();

  private:
    MovieHost* host_ = nullptr;
};

}  // namespace miraty::platform::qt
