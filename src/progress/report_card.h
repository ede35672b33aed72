#pragma once
// The report card: one grade 0 to 4 per listed lesson of five subjects (the report values),
// computed from the score variables when the learner enters it from the main menu, shown on
// the overview "karnameh" and on five report pages, and sent from the overview.
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "context/screens.h"
#include "platform/item.h"
#include "platform/stage.h"
#include "progress/database.h"
#include "progress/report_upload.h"

namespace miraty::progress {

class ReportCard {
  public:
    // The values come from the database's score variables; the subject buttons open the report
    // pages through screens; `sendscore_bt` sends the values through upload.
    ReportCard(platform::Stage& stage, const catalogue::Catalogue& catalogue,
               progress::Database& database, context::Screens& screens, ReportUpload& upload);

    // Reloads the scores and computes every report value. The main menu's report button then
    // shows "karnameh" when the readiness gate is open.
    void calkarnameh();

    // Set-up script of "karnameh": the five subject buttons (`k_olum_bt`, ...),
    // `sendscore_bt`; hides `sendcomp` and `errorsend`. Computes nothing.
    void setUpKarnameh();
    // Set-up script of a report page ("k_olum", "k_farsi", "k_dikte", "k_riazi",
    // "k_ejtemai"): makes the list `kar` draggable upwards by the page's range (not on
    // "k_riazi"), with the wheel and by a flick as well. The page's screen marks each row's
    // grade slot from value().
    void setUpReportPage(const std::string& label);

    // The 71 report values in upload order: social studies, dictation, Persian, science,
    // mathematics, lessons ascending. All 0 before the first computation.
    const std::vector<int>& values() const { return values_; }
    // One report value by name ("k_o_f2"); nullopt for a name that is not a report value.
    std::optional<int> value(const std::string& name) const;

    // Integer mean of score texts: "1" to "4" count as that number, anything else (no value,
    // the empty text, any other text) as 0; the quotient is cut to its integer part.
    static int mid(const std::vector<std::optional<std::string>>& scores);
    // Marks the grade slot of a row clip: 4 `a`, 3 `b`, 2 `c`, 1 `d` to state 2; any other
    // value marks nothing. Never returns a slot to state 1.
    static void setvalue(platform::Item& row, int reportValue);

  private:
    void makeScrollable(const catalogue::ReportSubject& subject);

    platform::Stage& stage_;
    const catalogue::Catalogue& catalogue_;
    progress::Database& database_;
    context::Screens& screens_;
    ReportUpload& upload_;
    std::vector<int> values_;
};

}  // namespace miraty::progress
