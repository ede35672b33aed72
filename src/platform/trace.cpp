#include "platform/trace.h"

#include <iostream>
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

}  // namespace

void trace(std::string_view tag, std::string_view line) {
    if (writer())
        writer()(tag, line);
    else
        std::cerr << '[' << tag << "] " << line << '\n';
    if (sink())
        sink()(tag, line);
}

void setTraceWriter(TraceWriter w) {
    writer() = std::move(w);
}

void setTraceSink(TraceSink s) {
    sink() = std::move(s);
}

}  // namespace miraty
