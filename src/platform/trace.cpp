#include "platform/trace.h"

#include <iostream>
#include <mutex>
#include <string>

namespace miraty {
namespace {

TraceSink& sink() {
    static TraceSink s;
    return s;
}

TraceWriter& writer() {
    static TraceWriter w;
    return w;
}

// Lines come from the event thread and from background work: one at a time.
std::recursive_mutex& lineMutex() {
    static std::recursive_mutex m;
    return m;
}

}  // namespace

void trace(std::string_view tag, std::string_view line) {
    std::lock_guard lock(lineMutex());
    if (writer())
        writer()(tag, line);
    else
        std::cerr << '[' << tag << "] " << line << '\n';
    if (sink())
        sink()(tag, line);
}

void setTraceWriter(TraceWriter w) {
    std::lock_guard lock(lineMutex());
    writer() = std::move(w);
}

void setTraceSink(TraceSink s) {
    std::lock_guard lock(lineMutex());
    sink() = std::move(s);
}

}  // namespace miraty
