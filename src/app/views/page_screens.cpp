#include "app/views/page_screens.h"

namespace miraty::views {

void PageScreens::shown(const std::string& label, int position) {
    const catalogue::Page* page = pages_.setUp(label, position);
    PageModel* model = models_.page(QString::fromStdString(label), position);
    if (page == nullptr || model == nullptr)
        return;
    // The catalogue outlives every screen, so the handlers hold its rows; handlers are keyed,
    // so showing the page again adds no second connection.
    for (std::size_t row = 0; row < model->tiles().size(); ++row) {
        const catalogue::PageItem& item = *model->tiles()[row].item;
        if (!item.starDisplay.empty())
            model->setStars(static_cast<int>(row), pages_.starsOf(item));
        if (auto button = stage_.item(item.button))
            button->onClick(item.button + "_Clicked", [this, &item](const platform::PointerEvent&) {
                pages_.itemClicked(item);
            });
    }
    for (const catalogue::NavButton* nav : page->navButtonsAt(position)) {
        auto button = stage_.item(nav->name);
        if (!button)
            continue;
        if (nav->next) {
            button->onClick(nav->operation,
                            [this](const platform::PointerEvent&) { pages_.showNextPosition(); });
        } else {
            button->onClick(nav->operation, [this](const platform::PointerEvent&) {
                pages_.showPreviousPosition();
            });
        }
    }
}

}  // namespace miraty::views
