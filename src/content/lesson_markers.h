#pragma once
// The download and progress markers of every subject for one lesson id, as the lesson
// downloads change them (the hubs implement it). Each subject ignores ids that are not its own;
// hiding the progress marker clears its source.
#include <memory>

#include "platform/item.h"

namespace miraty::content {

class LessonMarkers {
  public:
    virtual ~LessonMarkers() = default;
    virtual void dlSwitchAll(int lessonId, bool visible) = 0;
    virtual void progSwitchAll(int lessonId, bool visible,
                               std::shared_ptr<const platform::ProgressSource> source) = 0;
};

}  // namespace miraty::content
