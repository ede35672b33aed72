#pragma once
// The debug trace on Qt's logging: each trace tag belongs to the logging category of its
// subsystem (miraty.app, miraty.shell, miraty.content, miraty.lessons, miraty.progress,
// miraty.catalogue, miraty.platform; an unknown tag gets miraty.<tag>). A line is logged as
// an info message whose text is the line exactly, so QT_LOGGING_RULES ("miraty.content=false")
// filters it and the platform's log (stderr, the Android system log) shows it.
#include <QLoggingCategory>
#include <string_view>

namespace miraty::platform::qt {

// The category of a trace tag; lives as long as the process.
const QLoggingCategory& traceCategory(std::string_view tag);

// Makes every trace line go through its category (once; later calls do nothing).
void installQtTrace();

}  // namespace miraty::platform::qt
