#pragma once
// A screen's message box: the clip `msg_box` with its text field `msg_txt`. Its texts are byte
// strings for the Persian display font, shown exactly as they stand.
#include <string>

#include "platform/event_loop.h"
#include "platform/stage.h"

namespace miraty::platform {

// How long one message stays up.
inline constexpr int kMessageMs = 3000;

// Empties `msg_txt`, sets it to text, then shows `msg_box` when visible is true and hides it
// otherwise (a shown box on top of everything). Hiding is showMsg(stage, "", false). Does nothing
// on a screen without the box.
void showMsg(Stage& stage, const std::string& text, bool visible);

// Shows text in the box and schedules its own hide kMessageMs later. A message shown while an
// earlier one is up is hidden by the earlier one's timer. With automatic speech the message's
// words are said too, and it stays until they have been said if that takes longer.
void flashMsg(Stage& stage, EventLoop& loop, const std::string& text);

}  // namespace miraty::platform
