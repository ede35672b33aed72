#pragma once
// Asynchronous picture loading (the splash picture).
#include <functional>
#include <string>

#include "platform/item.h"

namespace miraty::platform {

class PictureLoader {
  public:
    virtual ~PictureLoader() = default;
    // Starts loading a JPEG or PNG file. onComplete runs on the event thread with the loaded
    // picture (not yet on screen), or is never called when the file cannot be loaded.
    virtual void load(const std::string& path, std::function<void(ItemPtr picture)> onComplete) = 0;
    // Drops the loader's hold on the picture and cancels a load in progress.
    virtual void unload() = 0;
};

}  // namespace miraty::platform
