#include "platform/files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace miraty::platform {
namespace fs = std::filesystem;
namespace {

std::string join(const std::string& dir, const std::string& relative) {
    if (dir.empty())
        return relative;
    if (dir.back() == '/')
        return dir + relative;
    return dir + "/" + relative;
}

bool createParent(const fs::path& path) {
    const fs::path parent = path.parent_path();
    if (parent.empty())
        return true;
    std::error_code ec;
    fs::create_directories(parent, ec);
    return !ec && fs::is_directory(parent, ec);
}

// The temporary file a whole-file write goes to before it is renamed over the target.
fs::path partPath(const fs::path& target) {
    fs::path part = target;
    part += ".part";
    return part;
}

}  // namespace

std::string Files::inInstall(const std::string& relative) const {
    return join(dirs_.install, relative);
}

std::string Files::inStorage(const std::string& relative) const {
    return join(dirs_.appStorage, relative);
}

bool Files::exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

bool Files::isDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool Files::createDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return !ec && fs::is_directory(path, ec);
}

std::optional<Bytes> Files::read(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Bytes bytes;
    const auto size = fs::file_size(path, ec);
    if (!ec)
        bytes.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool Files::write(const std::string& path, const Bytes& bytes) {
    const fs::path target(path);
    if (path.empty() || !createParent(target))
        return false;
    const fs::path part = partPath(target);
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(part, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(part, target, ec);
    if (ec) {
        fs::remove(part, ec);
        return false;
    }
    return true;
}

bool Files::copy(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec) || to.empty())
        return false;
    const fs::path target(to);
    if (!createParent(target))
        return false;
    const fs::path part = partPath(target);
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(part, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return false;
    }
    return true;
}

bool Files::remove(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::remove(path, ec) && !ec;
}

std::optional<std::uint64_t> Files::freeSpace(const std::string& path) {
    std::error_code ec;
    fs::path probe(path);
    while (!probe.empty() && !fs::exists(probe, ec)) {
        if (probe == probe.parent_path())
            break;
        probe = probe.parent_path();
    }
    if (probe.empty())
        probe = fs::current_path(ec);
    const fs::space_info info = fs::space(probe, ec);
    if (ec)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.available);
}

}  // namespace miraty::platform
