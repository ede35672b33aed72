#pragma once
// The file system as the app sees it: three kinds of directory and whole-file operations.
// Errors never throw: each call reports success or an empty result.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace miraty::platform {

using Bytes = std::vector<std::uint8_t>;

// The removable-storage roots searched for lesson movies after app-private storage, in order.
inline const std::vector<std::string> kRemovableRoots = {
    "/storage/extSdCard/Android/data/pellucor/files/",
    "/storage/sdcard1/Android/data/pellucor/files/",
    "/storage/usbcard1/Android/data/pellucor/files/",
    "/storage/sdcard0/Android/data/pellucor/files/",
};

struct Directories {
    std::string install;     // read-only install directory
    std::string appStorage;  // app-private storage directory
    std::vector<std::string> removableRoots = kRemovableRoots;
};

class Files {
  public:
    explicit Files(Directories dirs) : dirs_(std::move(dirs)) {}

    const Directories& dirs() const { return dirs_; }
    // Absolute paths of a relative path in the install or the app-private storage directory.
    std::string inInstall(const std::string& relative) const;
    std::string inStorage(const std::string& relative) const;

    static bool exists(const std::string& path);
    static bool isDirectory(const std::string& path);
    static bool createDirectories(const std::string& path);
    static std::optional<Bytes> read(const std::string& path);
    // Writes the whole file (created or replaced, parent folders created). The bytes go to a
    // temporary file beside the target that is renamed over it once complete, so a failed
    // write never leaves a truncated file under the target name.
    static bool write(const std::string& path, const Bytes& bytes);
    static bool copy(const std::string& from, const std::string& to);
    static bool remove(const std::string& path);
    // Free bytes on the file system holding path (or its nearest existing parent).
    static std::optional<std::uint64_t> freeSpace(const std::string& path);

  private:
    Directories dirs_;
};

}  // namespace miraty::platform
