#pragma once
// Speech in Persian: says a text aloud with the device's engine. One text at a time: a new one
// cuts the one being said short. Where nothing can speak (no engine, no voice) a text ends at
// once, on a later turn of the event loop, as if it had been said.
#include <functional>
#include <string>
#include <vector>

namespace miraty::platform {

class Speech {
  public:
    virtual ~Speech() = default;

    // Says text (Unicode); done runs once when it has been said, was cut short or could not be
    // said. An empty text is not said and done runs on a later turn.
    virtual void say(const std::string& text, std::function<void()> done) = 0;
    void say(const std::string& text) { say(text, {}); }
    virtual void stop() = 0;
    virtual bool speaking() const = 0;
    // Whether focus and messages are spoken by themselves (the deployment's speech setting).
    virtual bool automatic() const = 0;
    // The texts asked for since the start, in order (what a pupil heard or would have heard).
    virtual const std::vector<std::string>& said() const = 0;
};

}  // namespace miraty::platform
