#pragma once
// The movie played the hosted way: in a child process of its own (this benchmark run again as
// the host side), drawn by the child straight into memory shared with the window's process,
// which shows that memory as its picture. The shape of the app's player with a movie host.
#include <QImage>
#include <QQuickItem>
#include <optional>
#include <string>

#include "platform/qt/movie_host/shared_frame.h"

namespace miraty::bench {

// The window's side: shows the child's shared picture and sends it the display updates.
class HostedMovie : public QQuickItem {
  public:
    explicit HostedMovie(QQuickItem* parent);
    ~HostedMovie() override;
    // Starts the child (self --host-side RENDERER WIDTH HEIGHT); false when it did not start.
    bool start(const std::string& self, const std::string& renderer, int width, int height);
    // One display update: the child advances its movie and draws it when it changed.
    void displayUpdate();
    // Marks the start of the measured time; CPU seconds of the child since the mark.
    void markCpu();
    double childCpuSeconds();
    // The next movie in the warm child: true once its first picture came.
    bool nextMovie();

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

  private:
    std::optional<std::string> answer();

    int socket_ = -1;
    int pid_ = -1;
    std::optional<platform::qt::SharedFrame> frame_;
    // The picture before a new memory came: the node made from it may still read it.
    std::optional<platform::qt::SharedFrame> retired_;
    bool changed_ = false;
};

// The child's side; returns its exit code.
int hostSide(int width, int height);

}  // namespace miraty::bench
