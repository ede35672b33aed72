#pragma once
// The movie runtime. A movie is an external file (content made outside the app) that is
// loaded from its bytes into a display, runs its own scene and may call the host.
#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/item.h"

namespace miraty::platform {

class MovieDisplay;

// What a movie can call on the app; nothing else of the app is reachable from a movie.
class MovieHost {
  public:
    virtual ~MovieHost() = default;
    // from: the display showing the calling movie (nullptr outside the app, in tools).
    virtual void evaluate(const MovieDisplay* from, double a1, double a2, double b1, double b2,
                          double c1, double c2, double d1, double d2) = 0;
    virtual void home_Clicked() = 0;
};

// A display that holds at most one loaded movie. As an Item it can be stacked, placed,
// scaled and removed like any display object.
class MovieDisplay : public Item {
  public:
    // Starts loading a movie from its bytes. onLoaded runs on the event thread once the
    // movie is shown; a movie that cannot be loaded leaves the display empty, writes a
    // diagnostic line and never calls onLoaded.
    virtual void load(Bytes bytes, std::function<void()> onLoaded) = 0;
    virtual void unload() = 0;
    virtual bool loaded() const = 0;

    // Frames count from 1. Both answer 0 while no movie is loaded.
    virtual int currentFrame() const = 0;
    virtual int totalFrames() const = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void gotoAndPlay(int frame) = 0;
};

using MovieDisplayPtr = std::shared_ptr<MovieDisplay>;

class MovieRuntime {
  public:
    virtual ~MovieRuntime() = default;
    // A new empty display, not yet on screen.
    virtual MovieDisplayPtr createDisplay() = 0;
    // Stops every sound of every loaded movie.
    virtual void stopAllSounds() = 0;
    // The host that movies call; set once by the wiring.
    virtual void setHost(MovieHost* host) = 0;
    // Why bytes are no movie file this runtime can load without harm; the empty text when they
    // are one. A display's load makes the same check.
    virtual std::string movieFileProblem(const Bytes& bytes) const = 0;
    // Why the file at path is no movie file worth reading, told before its bytes are read: from
    // its size alone, or from its size and layout; the empty text when it may be one.
    enum class FileCheck { Size, Layout };
    virtual std::string movieFileProblemAt(const std::string& /*path*/, FileCheck /*check*/) const {
        return {};
    }
};

}  // namespace miraty::platform
