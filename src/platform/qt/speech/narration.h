#pragma once
// Recorded narration: a WAV file that says a text, named by the SHA-256 of the text's UTF-8
// bytes ("narration/<64 hex>.wav"). The install directory's `narration/` folder comes first,
// then a `narration/` folder inside any pack under the storage root: a shared pack's folder
// (orvane/miraty/tashvigh/narration/) or a lesson's (orvane/miraty/olum/f2/narration/).
#include <optional>
#include <string>

namespace miraty::platform::qt {

class Narration {
  public:
    // storageRoot: the app-private storage's "orvane/miraty/" folder.
    Narration(std::string installDir, std::string storageRoot)
        : installDir_(std::move(installDir)), storageRoot_(std::move(storageRoot)) {}

    // The file name a text's recording has ("<hex>.wav").
    static std::string fileNameFor(const std::string& text);
    // The recording of text, when the install or a pack carries one.
    std::optional<std::string> recordingOf(const std::string& text) const;

  private:
    std::string installDir_;
    std::string storageRoot_;
};

}  // namespace miraty::platform::qt
