#pragma once
// The authored timeline as listed in <install>/screens/timeline.txt: one group per line,
// "label count file" ('-' for no label), files relative to the screens folder.
#include <optional>
#include <string>
#include <vector>

namespace miraty::platform::qt {

struct TimelinePosition {
    std::string label;     // empty: no label of its own
    std::string file;      // relative to the screens folder
    int indexInGroup = 1;  // 1 .. count of its group
};

class QtTimeline {
  public:
    // Reads the listing (a file, or a resource ":/..."); lines that cannot be read are skipped
    // with a diagnostic line.
    static QtTimeline read(const std::string& listingPath);
    static QtTimeline parse(const std::string& text);

    int count() const { return static_cast<int>(positions_.size()); }
    // Positions from 1; nullptr outside 1..count().
    const TimelinePosition* at(int position) const;
    std::optional<int> positionOf(const std::string& label) const;
    // Label of the nearest labelled position at or before position ("" when none).
    std::string labelAt(int position) const;
    // Every distinct screen file, in first-use order.
    std::vector<std::string> files() const;

  private:
    std::vector<TimelinePosition> positions_;
};

}  // namespace miraty::platform::qt
