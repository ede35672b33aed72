#pragma once
// Lesson pages: the set-up of every position of the 107 lesson pages. A page shows its items
// as buttons that open the item's movie in the player, a star display beside each exercise,
// the next and previous buttons of the multi-position mathematics pages, and `back`, which
// leads to the subject's hub. Everything a page shows comes from the catalogue rows and the
// score variables at the moment of set-up; a page keeps no state of its own. The page screen
// draws the stars this gives and its presses arrive here as intents (open an item, the next or
// the previous position).
#include <string>

#include "catalogue/catalogue.h"
#include "context/lesson_player.h"
#include "platform/stage.h"
#include "progress/database.h"

namespace miraty::lessons {

class Pages {
  public:
    // The stars read the database's score variables; the items open in player; next and
    // previous move along the stage's timeline.
    Pages(platform::Stage& stage, const catalogue::Catalogue& catalogue,
          progress::Database& database, context::LessonPlayer& player);

    // Set-up of one position (from 1) of the page with this label: the page that position
    // shows, or null (with a diagnostic line) for an unknown label or a position the page does
    // not have. The screen then shows the position's items with their stars (starsOf) and
    // sends their presses here.
    const catalogue::Page* setUp(const std::string& label, int position);
    // The star display's frame of a scored item, from its score variable as it is now
    // (starframe).
    int starsOf(const catalogue::PageItem& item) const;

    // The press operation of an item: opens storage root + movie path + movie extension in
    // the player with the item's test id and seek-bar flag. The movie file is not checked.
    void itemClicked(const catalogue::PageItem& item);
    // The one next and the one previous operation of all paged lessons: show the adjacent
    // position of the same page. A step that would leave the page does nothing.
    void showNextPosition();
    void showPreviousPosition();

  private:
    // Position of the shown screen within its page (from 1), 0 when not on a page.
    int positionInPage(const catalogue::Page& page) const;

    platform::Stage& stage_;
    const catalogue::Catalogue& catalogue_;
    progress::Database& database_;
    context::LessonPlayer& player_;
};

}  // namespace miraty::lessons
