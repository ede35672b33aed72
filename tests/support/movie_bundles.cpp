/*
 * Produces movie files for tests in two ways. The first writes the given texts to a scratch folder
 * and has rcc compile them; the second lays out the bytes of a bundle by hand, section by section,
 * with the big-endian writers and the name hash. Scene text and PNG bytes come as strings, so they
 * can go straight into the first way as file contents.
 */
#include "movie_bundles.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace miraty::test {

namespace fs = std::filesystem;

platform::Bytes movieBundle(const std::map<std::string, std::string>& files) {
    // Process id and counter together keep the scratch folders of parallel test processes and
    // threads apart.
    static std::atomic<int> counter{0};
    const fs::path dir = fs::temp_directory_path() / ("miraty-movie-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(counter++));
    fs::create_directories(dir);
    std::string qrc = "<RCC><qresource prefix=\"/\">";
    for (const auto& [name, content] : files) {
        fs::create_directories((dir / name).parent_path());
        // The temporary stream is closed at the end of the statement, so rcc later finds the whole
        // content on disk.
        std::ofstream(dir / name, std::ios::binary) << content;
        qrc += "<file>" + name + "</file>";
    }
    qrc += "</qresource></RCC>";
    std::ofstream(dir / "movie.qrc") << qrc;
    // The cd makes movie.rcc and movie.qrc resolve in the scratch folder; it happens in the
    // shell's process, so the test's own working directory stays.
    const std::string command = "cd '" + dir.string() +
                                "' && '" MIRATY_RCC
                                "' --binary --format-version 1 -o movie.rcc movie.qrc";
    platform::Bytes bytes;
    // A failed compile, like an unreadable result, leaves bytes empty.
    if (std::system(command.c_str()) == 0)
        bytes = platform::Files::read((dir / "movie.rcc").string()).value_or(platform::Bytes{});
    // With an error code, a cleanup that fails does not throw and the bytes are still returned.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return bytes;
}

std::string movieQml(int totalFrames, double frameRate, const std::string& body,
                     const std::string& imports) {
    return "import QtQuick\nimport MiratyMovie 1.0\n" + imports + "\nMovie {\n id: movie\n" +
           " width: 1000; height: 600\n totalFrames: " + std::to_string(totalFrames) +
           "\n frameRate: " + std::to_string(frameRate) + "\n" + body + "\n}\n";
}

// The field must already lie inside b: the writers index and do not grow it. The value 0x01020304
// is stored as 01 02 03 04.
void put32(platform::Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v >> 24, b[at + 1] = v >> 16, b[at + 2] = v >> 8, b[at + 3] = v;
}
void put16(platform::Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = v >> 8, b[at + 1] = v & 0xff;
}

std::uint32_t nameHash(const std::string& name) {
    std::uint32_t h = 0;
    for (unsigned char c : name) {
        // Each character shifts the hash by four bits; what reaches the top four is folded back
        // lower down and cleared, leaving 28 bits. For "f0": 0x66, then 0x660 + 0x30 = 0x690.
        h = (h << 4) + c;
        h ^= (h & 0xf0000000) >> 23;
        h &= 0x0fffffff;
    }
    return h;
}

// The sections follow each other as header, data, names, tree. With count 2 and 3 stored bytes,
// not shared, the data entries start at offsets 0 and 7, names begin at byte 34, the tree at 54,
// and the bundle is 96 bytes long. Shared, the second entry is not written, so names begin at 27
// and the tree at 47.
platform::Bytes craftedMany(std::size_t count, const std::string& stored, bool zlib, bool shared) {
    platform::Bytes b = {'q', 'r', 'e', 's'};
    b.resize(20);
    put32(b, 4, 1);
    const std::size_t data = b.size();
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < count; ++i) {
        if (shared && i > 0) {
            offsets.push_back(0);
            continue;
        }
        // Offsets in the tree count from the start of their section, not of the bundle.
        offsets.push_back(b.size() - data);
        const std::size_t at = b.size();
        b.resize(at + 4 + stored.size());
        put32(b, at, static_cast<std::uint32_t>(stored.size()));
        std::copy(stored.begin(), stored.end(), b.begin() + static_cast<long>(at + 4));
    }
    const std::size_t names = b.size();
    std::vector<std::size_t> nameOffsets;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i);
        nameOffsets.push_back(b.size() - names);
        const std::size_t at = b.size();
        // A name takes 2 bytes of length, 4 of hash and 2 for each UTF-16 character, so "f0" needs
        // 10.
        b.resize(at + 6 + 2 * name.size());
        put16(b, at, static_cast<std::uint16_t>(name.size()));
        put32(b, at + 2, nameHash(name));
        for (std::size_t k = 0; k < name.size(); ++k)
            put16(b, at + 6 + 2 * k, static_cast<unsigned char>(name[k]));
    }
    const std::size_t tree = b.size();
    b.resize(tree + 14 * (count + 1));
    // Node 0 is the root folder: it holds the number of children and the index of the first, 1,
    // which is why file i sits at node i + 1.
    put16(b, tree + 4, 2);
    put32(b, tree + 6, static_cast<std::uint32_t>(count));
    put32(b, tree + 10, 1);
    // Qt searches a folder's children by hash, which needs them in ascending order. Counting order
    // gives that here: f9 hashes to 0x699, f10 to 0x6940.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t node = tree + 14 * (i + 1);
        put32(b, node, static_cast<std::uint32_t>(nameOffsets[i]));
        put16(b, node + 4, zlib ? 1 : 0);
        put16(b, node + 8, 1);
        put32(b, node + 10, static_cast<std::uint32_t>(offsets[i]));
    }
    // The section starts are known only now, so the header fields reserved at the beginning are
    // filled last.
    put32(b, 8, static_cast<std::uint32_t>(tree));
    put32(b, 12, static_cast<std::uint32_t>(data));
    put32(b, 16, static_cast<std::uint32_t>(names));
    return b;
}

std::string pngPicture(int width, int height, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The length is carried over, so zero bytes inside the PNG survive.
    return bytes.toStdString();
}

platform::Bytes sampleMovie(const std::string& storagePath) {
    return platform::Files::read(std::string(MIRATY_SAMPLE_MOVIES_DIR) + "/" + storagePath)
        .value_or(platform::Bytes{});
}

}  // namespace miraty::test
