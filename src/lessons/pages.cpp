/*
 * Finds lesson pages by label in the catalogue, turns scores into star frames and hands pressed
 * items to the player. Both stepping methods ask the stage afresh where it stands, then compare
 * that with the catalogue's position count before moving it.
 */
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

const catalogue::Page* Pages::setUp(const std::string& label, int position) {
    const catalogue::Page* page = catalogue_.page(label);
    // The null test must come first, as the range test reads the page. With 3 positions, 1 to 3
    // pass; 0 and 4 are refused.
    if (page == nullptr || position < 1 || position > page->positions) {
        trace(kTag, "no lesson page " + label + " position " + std::to_string(position));
        return nullptr;
    }
    return page;
}

int Pages::starsOf(const catalogue::PageItem& item) const {
    return starframe(database_.score(item.testId));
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
    // If the page starts at stage position 40, position 42 gives 42 - 40 + 1 = 3.
    return stage_.currentPosition() - *first + 1;
}

void Pages::showNextPosition() {
    const catalogue::Page* page = catalogue_.page(stage_.currentLabel());
    if (page == nullptr)
        return;
    int at = positionInPage(*page);
    // The 0 for "not on this page" stops here too, as does the last position.
    if (at < 1 || at >= page->positions)
        return;
    stage_.nextPosition();
}

void Pages::showPreviousPosition() {
    const catalogue::Page* page = catalogue_.page(stage_.currentLabel());
    if (page == nullptr)
        return;
    int at = positionInPage(*page);
    // Position 1 has no predecessor within the page.
    if (at <= 1 || at > page->positions)
        return;
    stage_.previousPosition();
}

}  // namespace miraty::lessons
