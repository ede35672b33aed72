#include "movie_bundles.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace miraty::test {

namespace fs = std::filesystem;

platform::Bytes movieBundle(const std::map<std::string, std::string>& files) {
    static std::atomic<int> counter{0};
    const fs::path dir = fs::temp_directory_path() / ("miraty-movie-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(counter++));
    fs::create_directories(dir);
    std::string qrc = "<RCC><qresource prefix=\"/\">";
    for (const auto& [name, content] : files) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << content;
        qrc += "<file>" + name + "</file>";
    }
    qrc += "</qresource></RCC>";
    std::ofstream(dir / "movie.qrc") << qrc;
    const std::string command = "cd '" + dir.string() +
                                "' && '" MIRATY_RCC
                                "' --binary --format-version 1 -o movie.rcc movie.qrc";
    platform::Bytes bytes;
    if (std::system(command.c_str()) == 0)
        bytes = platform::Files::read((dir / "movie.rcc").string()).value_or(platform::Bytes{});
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

platform::Bytes sampleMovie(const std::string& storagePath) {
    return platform::Files::read(std::string(MIRATY_SAMPLE_MOVIES_DIR) + "/" + storagePath)
        .value_or(platform::Bytes{});
}

}  // namespace miraty::test
