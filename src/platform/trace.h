#pragma once
// The debug trace: every diagnostic line of the app goes through trace(), which writes
// "[tag] line" to stderr. Lines are free text, never shown on screen or stored.
#include <functional>
#include <string_view>

namespace miraty {

void trace(std::string_view tag, std::string_view line);

// Tests (and the headless screenshot mode) may watch the trace. The sink sees the tag and the
// line exactly as given; stderr output goes on regardless.
using TraceSink = std::function<void(std::string_view tag, std::string_view line)>;
void setTraceSink(TraceSink sink);

}  // namespace miraty
