#pragma once
// The lesson page screens wired to the logic: each time a position of a page is shown, its
// scored items' stars go to its model from the pages' set-up, and its item buttons and next and
// previous buttons take presses as the pages' intents (open the item's movie, the next or the
// previous position).
#include <string>

#include "lessons/pages.h"
#include "platform/stage.h"
#include "app/views/screen_models.h"

namespace miraty::views {

class PageScreens {
  public:
    PageScreens(platform::Stage& stage, PageModels& models, lessons::Pages& pages)
        : stage_(stage), models_(models), pages_(pages) {}

    // The position (from 1) of the page with that label is shown.
    void shown(const std::string& label, int position);

  private:
    platform::Stage& stage_;
    PageModels& models_;
    lessons::Pages& pages_;
};

}  // namespace miraty::views
