#pragma once
// Loads a JPEG or PNG file in the background into a picture object (not yet on screen).
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/picture.h"

namespace miraty::platform::qt {

class QtStage;

class QtPictureLoader : public QObject, public platform::PictureLoader {
    Q_OBJECT
  public:
    explicit QtPictureLoader(QtStage& stage, QObject* parent = nullptr);
    ~QtPictureLoader() override;

    void load(const std::string& path, std::function<void(ItemPtr picture)> onComplete) override;
    void unload() override;

    // Loads in flight (for tests that wait for completion).
    bool busy() const { return pending_ > 0; }

  private:
    QtStage& stage_;
    std::uint64_t generation_ = 0;
    int pending_ = 0;
    ItemPtr picture_;
    std::shared_ptr<bool> alive_;
};

}  // namespace miraty::platform::qt
