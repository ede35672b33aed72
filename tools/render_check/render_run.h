#pragma once
// One drawing run of the render check: the app's stage on one scene-graph backend, every
// screen of the timeline with its representative state, pictured at each window shape. The
// run hands its pictures to the check that started it through two slots, so the runs of both
// backends go in step and at most two pictures of each are held at a time:
//   run -> check  "picture <slot> <shape> <screen>"  once <exchange>/<backend>-<slot>.raw is
//   written check -> run  "next"                             the check has read a slot; else the
//   run ends
#include <QImage>
#include <string>
#include <vector>

namespace miraty::render {

struct Shape {
    std::string name;  // also the pictures' folder
    int width = 0;     // window size in device-independent pixels
    int height = 0;
};

struct DrawOptions {
    std::string backend;  // "software" or "opengl"
    std::vector<Shape> shapes;
    std::string installDir;
    std::string movieFile;    // the movie shown in the player
    std::string exchangeDir;  // where the pictures are handed over
};

// Needs a QGuiApplication made after QQuickWindow::setGraphicsApi(graphicsApiOf(backend)).
// Answers the process's exit code.
int drawScreens(const DrawOptions& options);

// A picture as the runs hand it over: "<width> <height>\n" and then the RGB32 pixels.
bool writeRawPicture(const QImage& picture, const std::string& file);
QImage readRawPicture(const std::string& file);

// Whether name is a backend this check knows; sets the graphics API for it.
bool selectBackend(const std::string& name);

}  // namespace miraty::render
