#pragma once
// The file system as the app sees it: three kinds of directory and whole-file operations.
// Errors never throw: each call reports success or an empty result.
//
// Durability: write() and copy() flush the new file to storage, rename it over the target and
// flush the folder, so once they return true the whole file survives a power cut. Temporary
// names end in kTemporaryMark + a purpose ("f2.zip:part", "f2.zip:staging"); no name a pack can
// carry contains the mark (the entry-name guard refuses it), so they never meet a pack's files.
#include <cstdint>
#include <functional>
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

// Separates a path from the purpose of a temporary name made from it.
inline constexpr char kTemporaryMark = ':';

// Writes all of data to fd, going on after short writes and interruptions; false when a write
// fails.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size);

// A file written piece by piece (an inflating entry): created or truncated at open, flushed to
// storage by finish(). Destroying it without finish() removes the file.
class OutputFile {
  public:
    explicit OutputFile(const std::string& path);  // parent folders created
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    bool write(const std::uint8_t* data, std::size_t size);
    // Flushes to storage and closes; false when any write or the flush failed.
    bool finish();
    // Closes after asking storage to start taking the file, without waiting for it: for a
    // writer of several files, whose flushes (Files::sync of each) then wait mostly on work
    // storage did while the next files were made. False when any write failed.
    bool finishFlushingLater();
    // Closes without any flush. False when any write failed.
    bool finishUnflushed();

  private:
    bool closeAfter(bool (*flush)(int fd));

    std::string path_;
    int fd_ = -1;
    bool failed_ = false;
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
    // The same without waiting for storage to take the file or its new name: for a file whose
    // content is checked before every use (a downloaded archive, tested against its digest when
    // found again), so a copy a power cut loses costs no more than a new download. Killing the
    // app leaves it whole or under its temporary name, as with write.
    static bool writeUnflushed(const std::string& path, const Bytes& bytes);
    static bool copy(const std::string& from, const std::string& to);
    // Removes a file or an empty folder.
    static bool remove(const std::string& path);
    // Removes a file or a folder with everything in it; true when nothing is left.
    static bool removeTree(const std::string& path);
    // Renames within one file system, replacing a file of the target name.
    static bool rename(const std::string& from, const std::string& to);
    // The names in a folder (not "." or ".."), in no fixed order; empty when unreadable.
    static std::vector<std::string> list(const std::string& folder);
    // Flushes a file's bytes, or a folder's entries, to storage.
    static bool sync(const std::string& path);
    // path + kTemporaryMark + purpose.
    static std::string temporaryPath(const std::string& path, const std::string& purpose);
    // Free bytes on the file system holding path (or its nearest existing parent).
    static std::optional<std::uint64_t> freeSpace(const std::string& path);

  private:
    Directories dirs_;
};

}  // namespace miraty::platform
