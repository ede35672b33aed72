#pragma once
// The frame of a star display for a score text: 5 for "4", 4 for "3", 3 for "2", 2 for "1",
// and 1 (no stars yet) for no value, the empty text and any other text.
#include <optional>
#include <string>

namespace miraty::lessons {

inline int starframe(const std::string& score) {
    if (score.size() == 1 && score[0] >= '1' && score[0] <= '4')
        return score[0] - '0' + 1;
    return 1;
}

inline int starframe(const std::optional<std::string>& score) {
    return score ? starframe(*score) : 1;
}

}  // namespace miraty::lessons
