#include "lessons/pages.h"

#include "lessons/starframe.h"
#include "platform/trace.h"

namespace miraty::lessons {

namespace {
constexpr const char* kTag = "pages";
}

Pages::Pages(platform::Stage& stage, const catalogue::Catalogue& catalogue,
             progress::Database& database, context::LessonPlayer& player)
    : stage_(stage), catalogue_(catalogue), database_(database), player_(player) {}

void Pages::setUp(const std::string& label, int position) {
    const catalogue::Page* page = catalogue_.page(label);
    if (page == nullptr || position < 1 || position > page->positions) {
        trace(kTag, "no lesson page " + label + " position " + std::to_string(position));
        return;
    }
    // 1. Item buttons. The catalogue outlives every screen, so the handlers hold its rows.
    for (const catalogue::PageItem* item : page->itemsAt(position)) {
        if (platform::ItemPtr button = stage_.item(item->button)) {
            button->onClick(item->button + "_Clicked",
                            [this, item](const platform::PointerEvent&) { itemClicked(*item); });
        }
    }
    // 2. Star displays, from the score variables as they are now.
    for (const catalogue::PageItem* item : page->itemsAt(position)) {
        if (item->starDisplay.empty())
            continue;
        if (platform::ItemPtr stars = stage_.item(item->starDisplay)) {
            stars->setState(starframe(database_.score(item->testId)));
        }
    }
    // 3. Next and previous: one operation each, keyed by the button's operation name.
    for (const catalogue::NavButton* nav : page->navButtonsAt(position)) {
        platform::ItemPtr button = stage_.item(nav->name);
        if (!button)
            continue;
        if (nav->next) {
            button->onClick(nav->operation,
                            [this](const platform::PointerEvent&) { showNextPosition(); });
        } else {
            button->onClick(nav->operation,
                            [this](const platform::PointerEvent&) { showPreviousPosition(); });
        }
    }
}

void Pages::itemClicked(const catalogue::PageItem& item) {
    player_.openLessonMovie(catalogue_.fullMoviePath(item.moviePath), item.testId, item.seekBar);
}

int Pages::positionInPage(const catalogue::Page& page) const {
    if (stage_.currentLabel() != page.label)
        return 0;
    std::optional<int> first = stage_.positionOf(page.label);
    if (!first)
        return 0;
    return stage_.currentPosition() - *first + 1;
}

void Pages::showNextPosition() {
    const catalogue::Page* page = catalogue_.page(stage_.currentLabel());
    if (page == nullptr)
        return;
    int at = positionInPage(*page);
    if (at < 1 || at >= page->positions)
        return;
    stage_.nextPosition();
}

void Pages::showPreviousPosition() {
    const catalogue::Page* page = catalogue_.page(stage_.currentLabel());
    if (page == nullptr)
        return;
    int at = positionInPage(*page);
    if (at <= 1 || at > page->positions)
        return;
    stage_.previousPosition();
}

}  // namespace miraty::lessons
