#pragma once
// Whole files for the tools. A file is written under a temporary name beside it and then
// renamed into place, so nobody ever reads half of it.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace miraty::tools {

// The whole file, or nullopt when it cannot be read.
inline std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    // A file of known size is read in one go into a string of that size; anything else (a
    // pipe) through the stream.
    if (const std::streamoff size = in.tellg(); size >= 0) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        in.seekg(0);
        if (!in.read(bytes.data(), size))
            return std::nullopt;
        return bytes;
    }
    in.clear();
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return bytes.str();
}

// Writes bytes as the whole file path (temporary file, then rename); creates parent folders.
inline bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec)
        fs::remove(temporary, ec);
    return !ec;
}

// Writes bytes unless the file already holds exactly them, so its time stays when nothing
// changed; *changed (when given) tells whether it was written.
inline bool writeIfChanged(const std::string& path, const std::string& bytes,
                           bool* changed = nullptr) {
    const bool same = readWholeFile(path) == bytes;
    if (changed)
        *changed = !same;
    return same || writeFileAtomically(path, bytes);
}

}  // namespace miraty::tools
