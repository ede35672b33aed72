#pragma once
// Where the main menu's carousel stands: the planet it moves to. Swipes and the chevrons move
// it, the back step from a hub sets it to that hub's planet; it is kept across screen changes
// for the whole run.
namespace miraty::shell {

struct CarouselPosition {
    int index = 0;  // the planet the main menu moves to (0..7)
};

}  // namespace miraty::shell
