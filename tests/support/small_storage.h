#pragma once
// A folder on a file system of its own with little room: a tmpfs of the given size mounted on
// a new temporary folder (root only; CI runs tests as root). ok() is false where it cannot be
// mounted, and tests skip then.
#include <cstdint>
#include <string>

namespace miraty::test {

class SmallStorage {
  public:
    explicit SmallStorage(std::uint64_t bytes);
    ~SmallStorage();
    SmallStorage(const SmallStorage&) = delete;
    SmallStorage& operator=(const SmallStorage&) = delete;

    bool ok() const { return mounted_; }
    // Gives the file system room for this many bytes (what is on it stays).
    bool resize(std::uint64_t bytes);
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
    bool mounted_ = false;
};

}  // namespace miraty::test
