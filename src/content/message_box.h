#pragma once
// The hub screens' message box (platform/message_box.h) and its texts, byte strings for the
// Persian display font, shown exactly as they stand.
#include "platform/message_box.h"

namespace miraty::content {

using platform::flashMsg;
using platform::kMessageMs;
using platform::showMsg;

// "The internet is not available!"
inline constexpr const char* kNoConnectionMessage = "!SvÃº toTwj nj SºoT¹ÄH";
// "This lesson is not available: the download server is not set up"
inline constexpr const char* kNotSetUpMessage = "SwH ﻩﺪﺸº ﻢÃﻈ¹ﺗ j¼±ºHj nﻭow :SvÃº toTwj nj tnj ﻦÄH";
// "Error!"
inline constexpr const char* kDownloadErrorMessage = "!I‰i";

}  // namespace miraty::content
