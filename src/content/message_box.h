#pragma once
// The hub screens' message box: the clip `msg_box` with its text field `msg_txt`. Its texts are
// byte strings for the Persian display font, shown exactly as they stand.
#include <string>

#include "platform/event_loop.h"
#include "platform/stage.h"

namespace miraty::content {

// "The internet is not available!"
inline constexpr const char* kNoConnectionMessage = "!SvÃº toTwj nj SºoT¹ÄH";
// "Error!"
inline constexpr const char* kDownloadErrorMessage = "!I‰i";
// How long one message stays up.
inline constexpr int kMessageMs = 3000;

// Empties `msg_txt`, sets it to text, then shows `msg_box` when visible is true and hides it
// otherwise. Hiding is showMsg(stage, "", false). Does nothing on a screen without the box.
void showMsg(platform::Stage& stage, const std::string& text, bool visible);

// Shows text in the box and schedules its own hide kMessageMs later. A message shown while an
// earlier one is up is hidden by the earlier one's timer. With automatic speech the message's
// words are said too, and it stays until they have been said if that takes longer.
void flashMsg(platform::Stage& stage, platform::EventLoop& loop, const std::string& text);

}  // namespace miraty::content
