/*
 * Draws the timeline's screens at each requested window shape and passes the pictures to another
 * process. drawScreens builds a runtime, lets picturesOf list what to draw, and for each shape
 * settles the window and checks the backend in use; then it moves to each screen, applies its
 * state, runs display updates and grabs the window. HandOver writes the grabs as raw files and
 * announces them on standard output, with the answers read from standard input, so failure
 * messages go to standard error. writeRawPicture and readRawPicture share one file format and have
 * to change together.
 */
#include "render_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <filesystem>
#include <iostream>
#include <string>

#include "catalogue/catalogue.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/movie_displays/movie_runtime.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/stage/qt_stage.h"
#include "screen_states.h"
#include "app/views/screen_models.h"

namespace miraty::render {
namespace {

namespace fs = std::filesystem;
using platform::qt::QtStage;
using platform::qt::QtTimeline;

// One picture to draw: the timeline position, counted from 1, the name announced with it, and the
// state variant to apply there. Entries may share a position, as the lowered loader does with the
// usual one.
struct Picture {
    int position = 0;
    std::string name;
    ScreenStates::Variant variant = ScreenStates::Variant::Usual;
};

std::string fileStem(const std::string& file) {
    return fs::path(file).stem().string();
}

// Every labelled position (a page's later positions as "<label>-<n>"), and each unlabelled
// group once, at its middle position.
std::vector<Picture> picturesOf(const QtTimeline& timeline) {
    std::vector<Picture> pictures;
    // No step in the loop head: p jumps from the start of one group to the start of the next.
    for (int p = 1; p <= timeline.count();) {
        const platform::qt::TimelinePosition* at = timeline.at(p);
        int end = p;
        // A group goes on while the file stays the same and indexInGroup rises by one, so a
        // restarted index begins a new group even in the same file. The null test ends the last
        // group, where at() is asked for a position past the count.
        while (timeline.at(end + 1) && timeline.at(end + 1)->file == at->file &&
               timeline.at(end + 1)->indexInGroup == timeline.at(end)->indexInGroup + 1)
            ++end;
        // The first position's label decides for the whole group; labels on its later positions
        // are not looked at.
        if (at->label.empty()) {
            // Integer division takes the lower middle: a group on positions 4 to 7 is drawn at (4
            // + 7) / 2 = 5.
            pictures.push_back({(p + end) / 2, fileStem(at->file)});
        } else {
            for (int q = p; q <= end; ++q) {
                const int index = timeline.at(q)->indexInGroup;
                pictures.push_back(
                    {q, index == 1 ? at->label : at->label + "-" + std::to_string(index)});
            }
        }
        p = end + 1;
    }
    // the player once more, with its panel lowered
    if (const auto loader = timeline.positionOf("loader"))
        pictures.push_back({*loader, "loader-lowered", ScreenStates::Variant::PanelLowered});
    return pictures;
}

// Keeps handling events for a span of real time. The 5 ms limit on each call brings control back
// to the clock while events keep coming.
void processFor(int realMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < realMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Resizes the window and waits until the window system has it at that size and shown.
bool settle(QQuickWindow& window, const Shape& shape) {
    const QSize size(shape.width, shape.height);
    // The window system may answer a resize later, through events, so the loop below handles them
    // until size and exposure are right, for at most 10 seconds.
    window.resize(size);
    QElapsedTimer clock;
    clock.start();
    while ((window.size() != size || !window.isExposed()) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    processFor(50);
    // Tested again rather than remembered from the loop, which may have ended on its time limit;
    // the extra 50 ms of events may also have changed the window.
    if (window.size() != size || !window.isExposed()) {
        std::cerr << "render check: the window did not take the shape " << shape.name << "\n";
        return false;
    }
    return true;
}

// The first two names have to match those selectBackend accepts, because drawScreens compares this
// text with options.backend. Any other API gives a text such as "other (5)", which matches neither
// and ends the run.
std::string apiName(QSGRendererInterface::GraphicsApi api) {
    switch (api) {
        case QSGRendererInterface::Software:
            return "software";
        case QSGRendererInterface::OpenGL:
            return "opengl";
        default:
            return "other (" + std::to_string(int(api)) + ")";
    }
}

platform::Directories temporaryDirectories(const std::string& installDir) {
    std::string pattern = (fs::temp_directory_path() / "miraty-render-XXXXXX").string();
    const std::string root = mkdtemp(pattern.data()) ? pattern : std::string();
    platform::Directories dirs;
    dirs.install = installDir;
    dirs.appStorage = root + "/storage/";
    dirs.removableRoots = {root + "/sd/"};
    fs::create_directories(dirs.appStorage);
    return dirs;
}

// Hands pictures to the check through two slots, so that the next picture is drawn while the
// check reads the last one.
class HandOver {
  public:
    // The backend is part of the file name, so two runs can share one exchange directory:
    // "software" in "/x" writes "/x/software-0.raw" and "/x/software-1.raw".
    HandOver(std::string exchangeDir, std::string backend)
        : stem_(std::move(exchangeDir) + "/" + std::move(backend) + "-") {}

    // Writes the picture into the next slot (once the check has read the picture held there),
    // and tells the check. False when the check wants no more pictures.
    bool give(const QImage& picture, const std::string& what) {
        // The first two pictures fill both slots without waiting. From the third on, one answer is
        // read per picture: the third goes to slot 0 and needs the answer that frees the first.
        // The answers to the last two pictures are thus not read.
        if (given_ >= 2 && !readAnswer())
            return false;
        const std::string file = stem_ + std::to_string(given_ % 2) + ".raw";
        if (!writeRawPicture(picture, file)) {
            std::cerr << "render check: cannot write " << file << "\n";
            return false;
        }
        // Announced only after the file is written and closed, since the reader may open it at
        // once. std::endl flushes, without which the line could sit in the buffer while both sides
        // wait.
        std::cout << "picture " << given_ % 2 << " " << what << std::endl;
        ++given_;
        return true;
    }

  private:
    // Blocks until a line comes. End of input counts as a refusal, so the run stops when the other
    // side is gone.
    static bool readAnswer() {
        std::string answer;
        return std::getline(std::cin, answer) && answer == "next";
    }

    std::string stem_;
    int given_ = 0;
};

}  // namespace

// A 2 x 1 picture becomes "2 1\n" and 8 bytes of pixels. A null picture is refused, as the reader
// would refuse its zero size.
bool writeRawPicture(const QImage& picture, const std::string& file) {
    if (picture.isNull())
        return false;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray header =
        QByteArray::number(rgb.width()) + " " + QByteArray::number(rgb.height()) + "\n";
    out.write(header);
    // Written by row at exactly four bytes a pixel, the amount the reader takes per row. The bytes
    // keep the machine's own order, so both sides need the same one.
    for (int y = 0; y < rgb.height(); ++y)
        out.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 4);
    return out.error() == QFileDevice::NoError;
}

// Answers a null picture on any failure: a file that does not open, a malformed header, a size out
// of range or too few pixels.
QImage readRawPicture(const std::string& file) {
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // The limit of 64 keeps a file without a line break from being read whole as a header.
    const QList<QByteArray> size = in.readLine(64).trimmed().split(' ');
    if (size.size() != 2)
        return {};
    const int w = size[0].toInt(), h = size[1].toInt();
    // toInt() gives 0 for text that is not a number, which is refused here too. The upper bound
    // holds before the picture is allocated and keeps w * 4 within an int.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return {};
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        if (in.read(reinterpret_cast<char*>(picture.scanLine(y)), qsizetype(w) * 4) != w * 4)
            return {};
    return picture;
}

// An unknown name leaves the graphics API untouched and answers false.
bool selectBackend(const std::string& name) {
    if (name == "software") {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    } else if (name == "opengl") {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    } else {
        return false;
    }
    return true;
}

int drawScreens(const DrawOptions& options) {
    const platform::Directories dirs = temporaryDirectories(options.installDir);
    int failures = 0;
    {
        platform::qt::QtRuntimeOptions runtimeOptions;
        runtimeOptions.manualClock = true;
        // Laid out as on a device, so that a portrait shape shows the stage turned.
        runtimeOptions.fullScreen = true;
        // The movie plays as the app plays it: in a movie host process of the app's program.
        runtimeOptions.movieHostProgram = MIRATY_APP;
        // The hubs and lesson pages drawn from the catalogue, as the app draws them.
        const catalogue::Catalogue catalogue("");
        // Declaration order matters, as destruction runs backwards: states, whose destructor calls
        // clear() on items of the stage, goes before the runtime, and the runtime before the
        // models exposed to its engine.
        views::ScreenModels screenModels(catalogue);
        platform::qt::QtRuntime runtime(dirs, runtimeOptions);
        // Each display update waits for the movie's host to answer, so each screen shows the
        // picture of its own update.
        runtime.loop().setUpdateObserver([&runtime](std::int64_t, std::int64_t) {
            if (auto* movies = dynamic_cast<platform::qt::QtMovieRuntime*>(&runtime.movies()))
                movies->waitForHosts();
        });
        QtStage& stage = runtime.stage();
        screenModels.exposeTo(stage.engine());
        QQuickWindow& window = *stage.window();
        ScreenStates states(runtime, options.movieFile,
                            static_cast<int>(catalogue.subjects().size()));
        // Listed once, so each shape gets the same screens in the same order.
        const std::vector<Picture> pictures = picturesOf(stage.timeline());
        HandOver handOver(options.exchangeDir, options.backend);
        for (const Shape& shape : options.shapes) {
            if (!settle(window, shape))
                return 1;
            // Asked of the window rather than taken from the options, so that a run drawing with
            // another backend ends instead of passing its pictures off as the requested one's.
            const std::string api = apiName(window.rendererInterface()->graphicsApi());
            if (api != options.backend) {
                std::cerr << "render check: asked for " << options.backend << ", drawing with "
                          << api << "\n";
                return 1;
            }
            for (const Picture& picture : pictures) {
                // Cleared before the move, so that the last screen's carousel or movie does not
                // cover the next one; the state is applied after it, because apply() works on the
                // screen shown at that moment.
                states.clear();
                stage.gotoPositionAndStop(picture.position);
                // A state that fails is counted and its screen still drawn, so the other pictures
                // are made and only the exit code tells. Trouble with the window, backend or
                // hand-over ends the run at once.
                if (!states.apply(picture.variant))
                    ++failures;
                for (int i = 0; i < 3; ++i)
                    runtime.loop().displayUpdate();
                if (!handOver.give(window.grabWindow(), shape.name + " " + picture.name))
                    return 1;
            }
            std::cout << options.backend << " " << shape.name << ": " << pictures.size()
                      << " screens drawn" << std::endl;
        }
        states.clear();
    }
    std::error_code ignored;
    fs::remove_all(fs::path(dirs.appStorage).parent_path().parent_path(), ignored);
    return failures == 0 ? 0 : 1;
}

}  // namespace miraty::render
