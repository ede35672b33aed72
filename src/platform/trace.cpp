#include "platform/trace.h"

#include <iostream>
#include <string>

namespace miraty {
namespace {
TraceSink& sink() {
    static TraceSink s;
    return s;
}
}  // namespace

void trace(std::string_view tag, std::string_view line) {
    std::cerr << '[' << tag << "] " << line << '\n';
    if (sink())
        sink()(tag, line);
}

void setTraceSink(TraceSink s) {
    sink() = std::move(s);
}

}  // namespace miraty
