#include "app/views/hub_screens.h"

namespace miraty::views {

HubScreens::HubScreens(platform::Stage& stage, HubModels& models, content::LessonLibrary& library,
                       content::Hubs& hubs)
    : stage_(stage), models_(models), library_(library), hubs_(hubs) {
    listening_ =
        library_.listen([this](const catalogue::Lesson& lesson,
                               const content::LessonStatus& status) { changed(lesson, status); });
}

HubScreens::~HubScreens() {
    library_.unlisten(listening_);
}

void HubScreens::changed(const catalogue::Lesson& lesson, const content::LessonStatus& status) {
    HubModel* model = models_.modelOf(lesson.id);
    if (model == nullptr)
        return;
    model->setState(lesson.id, status.state);
    // The bar follows the transfer itself (the stage updates it with the display).
    if (stage_.currentLabel() != model->subject().hubLabel)
        return;
    if (auto marker = stage_.item(lesson.progressMarker()))
        if (auto bar = marker->child("prog"))
            bar->setProgressSource(
                status.state == content::LessonState::Downloading ? status.progress : nullptr);
}

void HubScreens::shown(const std::string& hubLabel) {
    HubModel* model = models_.model(hubLabel);
    if (model == nullptr)
        return;
    for (const catalogue::HubTile& tile : model->tiles()) {
        const catalogue::Lesson& lesson = *tile.lesson;
        const bool poem = lesson.pageLabel.empty();
        if (auto button = stage_.item(lesson.hubButton))
            button->onClick(lesson.hubButton + "_Clicked",
                            [this, &lesson, poem](const platform::PointerEvent&) {
                                if (poem)
                                    hubs_.playPoem(lesson);
                                else
                                    hubs_.openLesson(lesson);
                            });
        if (auto marker = stage_.item(lesson.downloadMarker()))
            marker->onClick(lesson.downloadHandler, [this, &lesson](const platform::PointerEvent&) {
                hubs_.downloadLesson(lesson);
            });
    }
}

}  // namespace miraty::views
