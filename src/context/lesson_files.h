#pragma once
// What the player asks of the installed lessons before it plays a movie from app-private
// storage (the content's installed lessons implement it).
#include <cstdint>
#include <string>
#include <vector>

namespace miraty::context {

class LessonFiles {
  public:
    virtual ~LessonFiles() = default;
    // Whether the bytes read from path (absolute, in app-private storage) are the ones the
    // movie's lesson was installed with. A movie that is not the lesson's, or whose lesson is
    // damaged, answers false and its lesson is taken back, so its hub offers the download
    // again. A file of no lesson, or one its lesson did not bring, answers true.
    virtual bool movieIntact(const std::string& path, const std::vector<std::uint8_t>& bytes) = 0;
};

}  // namespace miraty::context
