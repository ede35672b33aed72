#include "small_storage.h"

#include <sys/mount.h>

#include <filesystem>

#include "test_servers.h"

namespace miraty::test {

SmallStorage::SmallStorage(std::uint64_t bytes) : path_(makeTemporaryDir("miraty-small")) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool SmallStorage::resize(std::uint64_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    return mounted_ && ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
}

SmallStorage::~SmallStorage() {
    if (mounted_)
        ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace miraty::test
