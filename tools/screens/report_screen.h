#pragma once
// The QML of a report page: the list `kar` with one row clip per report value, each holding
// the four grade slots `a` (very good) to `d` (needs effort). The list is as tall as the
// visible part plus the page's scroll range, so pulling it up by the whole range shows its end.
#include <string>

#include "catalogue/catalogue.h"

namespace miraty::screens {

std::string reportScreen(const catalogue::Subject& subject, const catalogue::ReportSubject& report);

}  // namespace miraty::screens
