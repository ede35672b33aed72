// The render check: every screen of the app, with representative state, drawn by the software
// and by the OpenGL scene-graph backend at several window shapes, compared picture by picture.
//
//   miraty-render-check [--keep-all] [--only SHAPE] [--out DIR] [--install DIR] [--movie FILE]
//                       [--against DIR]
//
// needs an X display with OpenGL (a virtual one: xvfb-run -a -s "-screen 0 4096x3072x24"
// miraty-render-check). For each device pixel ratio it starts one drawing run per backend,
// compares the two runs' pictures of each screen as they come, and for every screen that
// differs writes DIR/<backend>/<shape>/<screen>.png for both backends and
// DIR/difference/<shape>/<screen>.png (red where they differ); --keep-all writes every
// screen's pictures; --only 2340x1080 (or 1280x720@2, ...) draws one shape. Exit code 0 when every
// screen looks alike.
//
// --against DIR compares every picture besides with the one a run kept in DIR (its --keep-all
// pictures, DIR/<backend>/<shape>/<screen>.png): software pictures must be the same pixel for
// pixel, OpenGL ones alike within the tolerance used between the renderers; the player's
// pictures, where the movie plays on, are exempt. A picture that differs is written as
// <out>/against/<backend>/<shape>/<screen>.png with its difference beside it
// (<screen>.difference.png); the exit code is 0 only when none differs.
//
//   miraty-render-check --draw software|opengl --shapes W1xH1,W2xH2 --exchange DIR ...
//
// is one drawing run (the check starts these itself, with QT_SCALE_FACTOR set).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "baseline.h"
#include "picture_diff.h"
#include "render_run.h"

using namespace miraty::render;

namespace {

struct RunGroup {
    int scaleFactor;
    std::vector<Shape> shapes;
};

// Window shapes: a 16:9 phone or desktop, a 19.5:9 phone, a 4:3 tablet, the 19.5:9 phone held
// upright (the stage turned a quarter turn), and 16:9 at a device pixel ratio of 2.
const std::vector<RunGroup> kRunGroups = {
    {1,
     {{"1280x720", 1280, 720},
      {"2340x1080", 2340, 1080},
      {"2048x1536", 2048, 1536},
      {"1080x2340", 1080, 2340}}},
    {2, {{"1280x720@2", 1280, 720}}},
};
const char* const kBackends[] = {"software", "opengl"};

struct Options {
    std::string out = "render-check";
    std::string install = MIRATY_SHARE_DIR;
    std::string movie = std::string(MIRATY_SAMPLE_MOVIES_DIR) + "/olum/f2/o_f2_a1.mmv";
    std::string draw;      // a drawing run's backend
    std::string shapes;    // a drawing run's shapes
    std::string exchange;  // a drawing run's hand-over folder
    bool keepAll = false;  // write every picture, not only those that differ
    std::string only;      // draw only this shape
    std::string against;   // a folder of kept pictures to compare with
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep-all") {
            o.keepAll = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (a == "--out") {
            o.out = value;
        } else if (a == "--install") {
            o.install = value;
        } else if (a == "--movie") {
            o.movie = value;
        } else if (a == "--draw") {
            o.draw = value;
        } else if (a == "--against") {
            o.against = value;
        } else if (a == "--only") {
            o.only = value;
        } else if (a == "--exchange") {
            o.exchange = value;
        } else if (a == "--shapes") {
            o.shapes = value;
        } else {
            return false;
        }
    }
    return true;
}

std::string shapesArgument(const std::vector<Shape>& shapes) {
    std::string text;
    for (const Shape& s : shapes)
        text +=
            (text.empty() ? "" : ",") + std::to_string(s.width) + "x" + std::to_string(s.height);
    return text;
}

// "1280x720,2340x1080" at a scale factor: shapes named "1280x720" or "1280x720@2".
std::vector<Shape> parseShapes(const std::string& text, int scaleFactor) {
    std::vector<Shape> shapes;
    for (const QString& part : QString::fromStdString(text).split(',', Qt::SkipEmptyParts)) {
        const QStringList size = part.split('x');
        if (size.size() != 2)
            return {};
        Shape s{part.toStdString(), size[0].toInt(), size[1].toInt()};
        if (s.width <= 0 || s.height <= 0)
            return {};
        if (scaleFactor != 1)
            s.name += "@" + std::to_string(scaleFactor);
        shapes.push_back(s);
    }
    return shapes;
}

int drawingRun(int argc, char** argv, const Options& o) {
    if (!selectBackend(o.draw)) {
        std::cerr << "render check: unknown backend " << o.draw << "\n";
        return 2;
    }
    QGuiApplication app(argc, argv);
    const int scale = qEnvironmentVariableIntValue("QT_SCALE_FACTOR");
    DrawOptions d;
    d.backend = o.draw;
    d.shapes = parseShapes(o.shapes, scale > 0 ? scale : 1);
    d.installDir = o.install;
    d.movieFile = o.movie;
    d.exchangeDir = o.exchange;
    if (d.shapes.empty()) {
        std::cerr << "render check: no window shapes in '" << o.shapes << "'\n";
        return 2;
    }
    return drawScreens(d);
}

struct Tally {
    int alike = 0;
    int differ = 0;
    BaselineTally baseline;
};

// One drawing run started by the check.
struct Run {
    std::string backend;
    std::unique_ptr<QProcess> process;
};

std::unique_ptr<QProcess> startRun(const Options& o, const RunGroup& group, const char* backend,
                                   const QString& exchange) {
    auto run = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_SCALE_FACTOR", QString::number(group.scaleFactor));
    // Under AddressSanitizer a drawing run draws through the X11 plugin, D-Bus and Mesa: the
    // plugin reads fixed-length strings with strndup (which strict string checks take for an
    // overflow), and D-Bus, LLVM and the GL driver (unloaded before the leak check runs) keep
    // allocations to the end. Address and undefined-behaviour checks stay on in the runs; the
    // leak check stays with the check itself.
    if (env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS",
                   env.value("ASAN_OPTIONS") + ":strict_string_checks=0:detect_leaks=0");
    run->setProcessEnvironment(env);
    run->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run->start(QCoreApplication::applicationFilePath(),
               {"--draw", backend, "--shapes", QString::fromStdString(shapesArgument(group.shapes)),
                "--exchange", exchange, "--install", QString::fromStdString(o.install), "--movie",
                QString::fromStdString(o.movie)});
    return run;
}

// The next "picture <shape> <screen>" of a run (its other lines are printed), or "" once the
// run has ended or has been silent for two minutes.
std::string nextPicture(QProcess& run) {
    QElapsedTimer silence;
    silence.start();
    for (;;) {
        while (run.canReadLine()) {
            const QString line = QString::fromUtf8(run.readLine()).trimmed();
            if (line.startsWith("picture "))
                return line.mid(8).toStdString();
            std::cout << line.toStdString() << "\n";
        }
        if (run.state() == QProcess::NotRunning || silence.elapsed() > 120000)
            return "";
        run.waitForReadyRead(1000);
    }
}

void savePicture(const QImage& picture, const QString& file) {
    QDir().mkpath(QFileInfo(file).path());
    if (!picture.save(file))
        std::cerr << "render check: cannot write " << file.toStdString() << "\n";
}

// Compares one screen's pictures of both runs; writes them (and their difference) when they
// differ or when every picture is kept.
void compareOne(const Options& o, const std::string& what, const std::vector<Run>& runs,
                const QString& exchange, Tally& tally) {
    const QStringList parts = QString::fromStdString(what).split(' ');
    const QString slot = parts.value(0), shape = parts.value(1), screen = parts.value(2);
    auto slotFile = [&](const Run& run) {
        return (exchange + "/" + QString::fromStdString(run.backend) + "-" + slot + ".raw")
            .toStdString();
    };
    const QImage a = readRawPicture(slotFile(runs[0]));
    const QImage b = readRawPicture(slotFile(runs[1]));
    const PictureDiff diff = comparePictures(a, b);
    const QString out = QString::fromStdString(o.out);
    if (!o.against.empty())
        for (std::size_t i = 0; i < runs.size(); ++i)
            compareWithBaseline(QString::fromStdString(o.against), out,
                                QString::fromStdString(runs[i].backend), shape, screen,
                                i == 0 ? a : b, tally.baseline);
    if (!diff.alike() || o.keepAll) {
        savePicture(a, out + "/" + QString::fromStdString(runs[0].backend) + "/" + shape + "/" +
                           screen + ".png");
        savePicture(b, out + "/" + QString::fromStdString(runs[1].backend) + "/" + shape + "/" +
                           screen + ".png");
    }
    if (diff.alike()) {
        ++tally.alike;
        return;
    }
    ++tally.differ;
    if (diff.sameSize)
        savePicture(differencePicture(a, b), out + "/difference/" + shape + "/" + screen + ".png");
    std::printf("differs: %s/%s (%.3f%% of the pixels%s)\n", shape.toUtf8().constData(),
                screen.toUtf8().constData(), 100 * diff.part(),
                diff.sameSize ? "" : ", sizes differ");
    std::fflush(stdout);
}

// Runs both backends' drawings of one scale factor in step, comparing picture by picture.
bool checkGroup(const Options& o, const RunGroup& group, Tally& tally) {
    // The pictures cross in memory where a memory file system is at hand.
    const QString base = QFileInfo("/dev/shm").isWritable() ? "/dev/shm" : QDir::tempPath();
    QTemporaryDir exchangeDir(base + "/miraty-render-XXXXXX");
    if (!exchangeDir.isValid()) {
        std::cerr << "render check: cannot make a folder in " << base.toStdString() << "\n";
        return false;
    }
    const QString exchange = exchangeDir.path();
    std::vector<Run> runs;
    for (const char* backend : kBackends)
        runs.push_back({backend, startRun(o, group, backend, exchange)});
    bool inStep = true;
    for (;;) {
        const std::string a = nextPicture(*runs[0].process);
        const std::string b = nextPicture(*runs[1].process);
        if (a.empty() && b.empty())
            break;
        if (a != b) {
            std::cerr << "render check: the drawing runs went out of step ('" << a << "', '" << b
                      << "')\n";
            inStep = false;
            break;
        }
        compareOne(o, a, runs, exchange, tally);
        for (Run& run : runs)
            run.process->write("next\n");
    }
    bool ok = inStep;
    for (Run& run : runs) {
        run.process->closeWriteChannel();
        if (!run.process->waitForFinished(30000))
            run.process->kill();
        ok &= run.process->exitStatus() == QProcess::NormalExit && run.process->exitCode() == 0;
        while (run.process->canReadLine())
            std::cout << QString::fromUtf8(run.process->readLine()).toStdString();
    }
    return ok;
}

int check(int argc, char** argv, const Options& o) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("DISPLAY").isEmpty()) {
        std::cerr << "render check: needs an X display (run it under xvfb-run)\n";
        return 2;
    }
    QDir(QString::fromStdString(o.out)).removeRecursively();
    bool drawn = true;
    Tally tally;
    for (RunGroup group : kRunGroups) {
        if (!o.only.empty())
            std::erase_if(group.shapes, [&](const Shape& s) {
                return s.name + (group.scaleFactor == 1
                                     ? ""
                                     : "@" + std::to_string(group.scaleFactor)) !=
                       o.only;
            });
        if (!group.shapes.empty())
            drawn &= checkGroup(o, group, tally);
    }
    std::printf("render check: %d pictures alike, %d differ%s; pictures in %s\n", tally.alike,
                tally.differ, drawn ? "" : ", a drawing run failed", o.out.c_str());
    if (!o.against.empty()) {
        std::printf("against %s: %d pictures the same, %d differ, %d missing there, %d exempt\n",
                    o.against.c_str(), tally.baseline.same, tally.baseline.differ,
                    tally.baseline.missing, tally.baseline.exempt);
        if (!tally.baseline.passed())
            return 1;
    }
    return drawn && tally.differ == 0 && tally.alike > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: miraty-render-check [--keep-all] [--only SHAPE] [--out DIR] "
                     "[--install DIR] [--movie FILE] [--against DIR]\n";
        return 2;
    }
    if (!options.draw.empty())
        return drawingRun(argc, argv, options);
    return check(argc, argv, options);
}
