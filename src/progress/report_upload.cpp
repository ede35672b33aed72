/*
 * Posts the report values as a form and turns the outcome into a marker on the stage.
 * sendscore_bt_Clicked() builds the fields with form() and returns; the network callback later
 * picks the success ending or one of two failure endings, which differ only in the line they trace
 * before showFailure().
 */
#include "progress/report_upload.h"

#include "platform/trace.h"

namespace miraty::progress {

namespace {
constexpr const char* kTag = "report";

void setMarker(platform::Stage& stage, const char* name, bool visible) {
    // The marker is looked up when the outcome arrives, so one that is no longer on the stage is
    // passed over.
    if (platform::ItemPtr marker = stage.item(name))
        marker->setVisible(visible);
}
}  // namespace

ReportUpload::ReportUpload(platform::Stage& stage, platform::EventLoop& loop,
                           platform::Network& network, const catalogue::Deployment& deployment,
                           progress::Database& database)
    : stage_(stage), loop_(loop), network_(network), deployment_(deployment), database_(database) {}

std::string ReportUpload::karList(const std::vector<int>& reportValues) {
    std::string out;
    for (std::size_t i = 0; i < reportValues.size(); ++i) {
        // The comma goes before each value but the first: 0, 3, 2 become "0,3,2", and an empty
        // list gives the empty text.
        if (i > 0)
            out += ',';
        out += std::to_string(reportValues[i]);
    }
    return out;
}

platform::FormFields ReportUpload::form(const std::vector<int>& reportValues) const {
    return {
        {"id1", database_.learnerIdText()}, {"kar1", karList(reportValues)}, {"grade1", kGrade}};
}

void ReportUpload::sendscore_bt_Clicked(const std::vector<int>& reportValues) {
    const std::string& server = deployment_.reportServer;
    if (server.empty()) {
        // Without a report server the press fails like an unreachable one, after it returns.
        loop_.post([this] { karioErrorHandler("no report server"); });
        return;
    }
    network_.postForm(server + kPath, form(reportValues), kTimeoutMs,
                      [this](const platform::PostResult& result) {
                          // The order matters: a nonzero status without ok means the server
                          // replied with an error, and only status 0 is left as an I/O failure.
                          if (result.ok) {
                              completed_kar();
                          } else if (result.httpStatus != 0) {
                              karonError(result.httpStatus);
                          } else {
                              karioErrorHandler(result.error);
                          }
                      });
}

void ReportUpload::completed_kar() {
    setMarker(stage_, "sendcomp", true);
    // Hiding the failure marker lets a successful retry replace the sign left by an earlier failed
    // press.
    setMarker(stage_, "errorsend", false);
}

void ReportUpload::karioErrorHandler(const std::string& error) {
    trace(kTag, "report upload failed: " + error);
    showFailure();
}

void ReportUpload::karonError(int httpStatus) {
    trace(kTag, "report upload failed: HTTP status " + std::to_string(httpStatus));
    showFailure();
}

void ReportUpload::showFailure() {
    setMarker(stage_, "errorsend", true);
}

}  // namespace miraty::progress
