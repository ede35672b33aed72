#pragma once
// The hub screens wired to the logic. Every change of a lesson's state in the lesson library
// reaches its hub's model (the markers follow it) and, while that hub is shown, its progress
// bar follows the download; the shown hub's lesson buttons, download markers and poem buttons
// take presses as the hubs' intents (open the lesson, download it, play the poem).
#include <string>

#include "content/hubs.h"
#include "content/lesson_library.h"
#include "platform/stage.h"
#include "app/views/hub_models.h"

namespace miraty::views {

class HubScreens {
  public:
    HubScreens(platform::Stage& stage, HubModels& models, content::LessonLibrary& library,
               content::Hubs& hubs);
    ~HubScreens();
    HubScreens(const HubScreens&) = delete;
    HubScreens& operator=(const HubScreens&) = delete;

    // The hub at that label is shown and set up: its tiles are wired to the intents.
    void shown(const std::string& hubLabel);

  private:
    void changed(const catalogue::Lesson& lesson, const content::LessonStatus& status);

    platform::Stage& stage_;
    HubModels& models_;
    content::LessonLibrary& library_;
    content::Hubs& hubs_;
    int listening_ = 0;
};

}  // namespace miraty::views
