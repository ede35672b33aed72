/*
 * Routes trace lines to Qt logging categories. The installed writer finds the category for each
 * line's tag, first through a fixed table of subsystems, then in a map of categories filled on
 * demand, and logs the text there. A mutex guards that map, since lines may come from several
 * threads; the table is only read.
 */
#include "platform/qt/loop/qt_trace.h"

#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/trace.h"

namespace miraty::platform::qt {
namespace {

// Tag of a trace line -> its subsystem.
const std::map<std::string_view, std::string_view>& subsystems() {
    static const std::map<std::string_view, std::string_view> table = {
        {"app", "app"},
        {"shell", "shell"},
        {"content", "content"},
        {"pages", "lessons"},
        {"player", "lessons"},
        {"scoring", "lessons"},
        {"progress", "progress"},
        {"report", "progress"},
        {"catalogue", "catalogue"},
        {"fonts", "platform"},
        {"input", "platform"},
        {"loop", "platform"},
        {"movie", "platform"},
        {"network", "platform"},
        {"picture", "platform"},
        {"screenshot", "platform"},
        {"stage", "platform"},
        {"system", "platform"},
    };
    return table;
}

}  // namespace

const QLoggingCategory& traceCategory(std::string_view tag) {
    // Categories keep a pointer to their name: the map's keys hold the names for good.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<QLoggingCategory>> categories;
    const auto known = subsystems().find(tag);
    std::string name = "miraty.";
    // Tag "player" gives "miraty.lessons", as do "pages" and "scoring", so the three share one
    // category; a tag outside the table, such as "foo", gives "miraty.foo".
    name += known != subsystems().end() ? known->second : tag;
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = categories.find(name);
    if (it == categories.end()) {
        // The key goes in first: the category has to be built on the map's own string, as the
        // local name ends with this call.
        it = categories.emplace(name, nullptr).first;
        it->second = std::make_unique<QLoggingCategory>(it->first.c_str());
    }
    return *it->second;
}

void installQtTrace() {
    static std::once_flag once;
    std::call_once(once, [] {
        setTraceWriter([](std::string_view tag, std::string_view line) {
            const QLoggingCategory& category = traceCategory(tag);
            qCInfo(category).noquote()
                << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        });
    });
}

}  // namespace miraty::platform::qt
