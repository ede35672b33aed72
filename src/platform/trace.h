#pragma once
// The debug trace: every diagnostic line of the app goes through trace(). Lines are free text,
// never shown on screen or stored. The writer decides where a line goes: by default
// "[tag] line" on stderr; the Qt platform routes each tag to its subsystem's logging category
// (qt_trace.h), so logging rules filter them and the system log shows them.
#include <functional>
#include <string_view>

namespace miraty {

void trace(std::string_view tag, std::string_view line);

// Where the lines go; nullptr restores stderr.
using TraceWriter = std::function<void(std::string_view tag, std::string_view line)>;
void setTraceWriter(TraceWriter writer);

// Tests (and the headless screenshot mode) may watch the trace. The sink sees the tag and the
// line exactly as given, whatever the writer does with them.
using TraceSink = std::function<void(std::string_view tag, std::string_view line)>;
void setTraceSink(TraceSink sink);

}  // namespace miraty
