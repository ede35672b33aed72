#pragma once
// The report page screens wired to the report card: each time a report page is shown, its
// model gets every row's report value as the report card has it now.
#include <string>

#include "progress/report_card.h"
#include "app/views/screen_models.h"

namespace miraty::views {

class ReportScreens {
  public:
    ReportScreens(ReportModels& models, const progress::ReportCard& reportCard)
        : models_(models), reportCard_(reportCard) {}

    // The report page with that label is shown.
    void shown(const std::string& label);

  private:
    ReportModels& models_;
    const progress::ReportCard& reportCard_;
};

}  // namespace miraty::views
