#pragma once
// What the movie runtime does with every display it made, whether its movie plays in this
// process or in a movie host: one display update, whether one is wanted, and its sounds.
namespace miraty::platform::qt {

class RuntimeDisplay {
  public:
    virtual ~RuntimeDisplay() = default;
    virtual void displayUpdate() = 0;
    virtual bool wantsDisplayUpdate() const = 0;
    virtual void stopSounds() = 0;
    virtual int playingSounds() const = 0;
    // Waits until the movie's host has answered all it was asked, and takes the answers (tests
    // on a manual clock, so that each display update ends where it would with no host at all).
    virtual void waitForHost() {}
};

}  // namespace miraty::platform::qt
