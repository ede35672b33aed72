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
};

}  // namespace miraty::platform::qt
