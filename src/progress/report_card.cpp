/*
 * Turns stored scores into one whole-number grade per listed lesson and connects the report
 * screens to those grades. calkarnameh() walks the catalogue's subjects and rows and fills values_
 * in that order; value() repeats the same walk to find a name's index, so the two loops must stay
 * in step. The set-up methods compute nothing: they attach handlers that open pages, drag the list
 * or pass values_ on to the upload. Grades are therefore as fresh as the last calkarnameh().
 */
#include "progress/report_card.h"

#include "platform/trace.h"

namespace miraty::progress {

namespace {
constexpr const char* kTag = "report";

int scoreNumber(const std::optional<std::string>& score) {
    // The size is tested before the character, so an empty text is never indexed, and "10" counts
    // as 0 instead of being read as 1.
    if (score && score->size() == 1 && (*score)[0] >= '1' && (*score)[0] <= '4') {
        return (*score)[0] - '0';
    }
    return 0;
}
}  // namespace

ReportCard::ReportCard(platform::Stage& stage, const catalogue::Catalogue& catalogue,
                       progress::Database& database, context::Screens& screens,
                       ReportUpload& upload)
    : stage_(stage),
      catalogue_(catalogue),
      database_(database),
      screens_(screens),
      upload_(upload) {
    // One zero per catalogue row gives values_ its full length from the start, so a send before
    // the first calculation still carries a value for each row.
    std::size_t count = 0;
    for (const catalogue::ReportSubject& subject : catalogue_.reportSubjects()) {
        count += subject.rows.size();
    }
    values_.assign(count, 0);
}

void ReportCard::calkarnameh() {
    // The reload has to come first, because score() below answers from the variables it fills.
    database_.readScore();
    values_.clear();
    for (const catalogue::ReportSubject& subject : catalogue_.reportSubjects()) {
        for (const catalogue::ReportRow& row : subject.rows) {
            std::vector<std::optional<std::string>> scores;
            scores.reserve(row.testIds.size());
            for (const std::string& testId : row.testIds) {
                // A test without a score is pushed too, as nullopt, so that it still counts in the
                // divisor of mid().
                scores.push_back(database_.score(testId));
            }
            values_.push_back(mid(scores));
        }
    }
}

int ReportCard::mid(const std::vector<std::optional<std::string>>& scores) {
    if (scores.empty())
        return 0;
    int sum = 0;
    for (const std::optional<std::string>& score : scores)
        sum += scoreNumber(score);
    // Missing scores pull the grade down: "4", "3" and no value give 7 / 3 = 2.
    return sum / static_cast<int>(scores.size());
}

void ReportCard::setvalue(platform::Item& row, int reportValue) {
    const char* slot = nullptr;
    switch (reportValue) {
        case 4:
            slot = "a";
            break;
        case 3:
            slot = "b";
            break;
        case 2:
            slot = "c";
            break;
        case 1:
            slot = "d";
            break;
        default:
            return;
    }
    if (platform::ItemPtr marked = row.child(slot))
        marked->setState(2);
}

std::optional<int> ReportCard::value(const std::string& name) const {
    std::size_t i = 0;
    for (const catalogue::ReportSubject& subject : catalogue_.reportSubjects()) {
        for (const catalogue::ReportRow& row : subject.rows) {
            // i has counted the rows passed so far: with 10 rows in the first subject, the third
            // row of the second has index 12.
            if (row.value == name)
                return i < values_.size() ? values_[i] : 0;
            ++i;
        }
    }
    return std::nullopt;
}

void ReportCard::setUpKarnameh() {
    for (const char* marker : {"sendcomp", "errorsend"}) {
        if (platform::ItemPtr item = stage_.item(marker))
            item->setVisible(false);
    }
    for (const catalogue::ReportSubject& subject : catalogue_.reportSubjects()) {
        const std::string button = subject.page + "_bt";
        if (platform::ItemPtr item = stage_.item(button)) {
            item->onClick(button + "_Clicked",
                          [this, page = subject.page](const platform::PointerEvent&) {
                              // The page name is copied into the handler, which runs long after
                              // this loop has ended.
                              screens_.tarnsationfxto(page);
                          });
        }
    }
    if (platform::ItemPtr send = stage_.item("sendscore_bt")) {
        send->onClick("sendscore_bt_Clicked", [this](const platform::PointerEvent&) {
            // values_ is read at the press, not at set-up, so the grades of the latest calculation
            // are sent.
            upload_.sendscore_bt_Clicked(values_);
        });
    }
}

void ReportCard::setUpReportPage(const std::string& label) {
    const catalogue::ReportSubject* subject = catalogue_.reportSubject(label);
    if (subject == nullptr) {
        trace(kTag, "no report page " + label);
        return;
    }
    if (subject->scrollRange > 0)
        makeScrollable(*subject);
}

// The list can be pulled up by at most the page's range and never below where it was placed;
// within the same bounds the mouse wheel moves it and a flick lets it glide on.
// The item is looked up at each press: handles are not kept beyond the screen they belong to.
void ReportCard::makeScrollable(const catalogue::ReportSubject& subject) {
    platform::ItemPtr kar = stage_.item("kar");
    if (!kar)
        return;
    // The bounds are taken once, from the list's placed position; taken at each press, they would
    // shift with every drag. The zero width blocks sideways movement. Placed at y 120 with a range
    // of 300, the list moves between -180 and 120.
    const platform::Rect bounds{kar->x(), kar->y() - subject.scrollRange, 0,
                                static_cast<double>(subject.scrollRange)};
    kar->setScrollBounds(bounds);
    kar->onPress(subject.moveHandler, [this, bounds](const platform::PointerEvent&) {
        if (platform::ItemPtr list = stage_.item("kar"))
            list->startDrag(bounds);
    });
    kar->onRelease(subject.stopHandler, [this](const platform::PointerEvent&) {
        if (platform::ItemPtr list = stage_.item("kar"))
            list->stopDrag();
    });
}

}  // namespace miraty::progress
