#pragma once
// Services of the runtime around the app: the storage permission, ending the app, memory
// collection and randomness.
#include <functional>
#include <string>

namespace miraty::platform {

class System {
  public:
    virtual ~System() = default;

    virtual bool storagePermissionGranted() const = 0;
    // Asks for the permission; the result arrives later with a status text ("granted", or
    // another status when refused).
    virtual void requestStoragePermission(
        std::function<void(const std::string& status)> onResult) = 0;

    // Ends the app at once.
    virtual void exitApp() = 0;
    // Asks the runtime for a memory collection pass.
    virtual void collectGarbage() = 0;
    // Uniform random number in [0, 1).
    virtual double random() = 0;
};

}  // namespace miraty::platform
