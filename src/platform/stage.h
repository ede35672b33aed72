#pragma once
// The screens: positions of one authored timeline, numbered from 1. A position may carry a
// label; the current label is that of the nearest labelled position at or before the current
// one. Each position may have a set-up script, run every time that position is shown.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/item.h"
#include "platform/speech.h"

namespace miraty::platform {

// The keys the app gives a meaning to; every other key is Other.
enum class Key { Other, Back, Tab, BackTab, Left, Right, Up, Down, Enter, Space, SayName };

struct KeyEvent {
    bool isBack = false;  // the hardware back key (Escape on a desktop keyboard)
    Key key = Key::Other;
    int code = 0;
    // Handlers call this to keep the platform from acting on the key itself: the back key's
    // default, or for the other keys the move of the keyboard focus and the press of the
    // focused control.
    std::function<void()> suppressDefault;
};
using KeyHandler = std::function<void(KeyEvent&)>;

class Stage {
  public:
    virtual ~Stage() = default;

    virtual int positionCount() const = 0;
    // Position of a label, or nullopt when no position carries it.
    virtual std::optional<int> positionOf(const std::string& label) const = 0;
    virtual int currentPosition() const = 0;
    // Empty before the first labelled position.
    virtual std::string currentLabel() const = 0;

    // Set-up script of a position; one per position, a second call replaces it.
    virtual void setScript(int position, std::function<void()> script) = 0;

    // Shows the labelled position and stays there; its set-up script runs.
    virtual void gotoAndStop(const std::string& label) = 0;
    virtual void gotoPositionAndStop(int position) = 0;
    // Lets the timeline advance one position per display update (until stop()).
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;
    virtual void nextPosition() = 0;
    virtual void previousPosition() = 0;

    // Authored item of the shown screen, or one put on top, by instance name; nested names
    // are separated by dots ("panel_mc.updnbt"). nullptr when there is none.
    virtual ItemPtr item(const std::string& name) = 0;

    // Library clip by class name ("PLANET3"), not yet on screen.
    virtual ItemPtr createLibraryClip(const std::string& className) = 0;
    // A new empty container, put on top of the screen.
    virtual ContainerPtr createContainer() = 0;
    // Plays a library sound ("vp3"); sounds already playing go on.
    virtual void playLibrarySound(const std::string& name) = 0;

    virtual double width() const = 0;
    virtual double height() const = 0;

    // Screen content loaded so far against its total, for the loading percentage.
    virtual std::int64_t contentBytesLoaded() const = 0;
    virtual std::int64_t contentBytesTotal() const = 0;

    // Application-wide key presses, keyed: attaching a key twice leaves one handler.
    virtual void onKey(const std::string& key, KeyHandler handler) = 0;
    // Horizontal swipes anywhere on screen: direction +1 (towards the right), -1 or 0.
    virtual void onSwipe(const std::string& key, std::function<void(int direction)> handler) = 0;
    virtual void detachSwipe(const std::string& key) = 0;

    // The voice that says the screens' texts, control names and messages (nullptr: none).
    virtual Speech* speech() { return nullptr; }
};

}  // namespace miraty::platform
