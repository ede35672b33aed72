#pragma once
// Sending the report card: one URL-encoded form post to the report server's
// "/sendkarnameh.php" over plain http, with the learner id, the 71 report values and the grade
// edition. The outcome shows one of the two markers placed on "karnameh": `sendcomp` when the
// server answered with a success status, `errorsend` on every kind of failure (no reply,
// refused connection, time-out, an HTTP error status, no report server configured).
#include <string>
#include <vector>

#include "catalogue/deployment.h"
#include "platform/event_loop.h"
#include "platform/network.h"
#include "platform/stage.h"
#include "progress/database.h"

namespace miraty::progress {

class ReportUpload {
  public:
    // A request that has no answer after this long counts as failed.
    static constexpr int kTimeoutMs = 15000;
    static constexpr const char* kPath = "/sendkarnameh.php";
    static constexpr const char* kGrade = "miraty";

    // Posts to the deployment's report server the learner id the database holds; the outcome
    // shows on stage.
    ReportUpload(platform::Stage& stage, platform::EventLoop& loop, platform::Network& network,
                 const catalogue::Deployment& deployment, progress::Database& database);

    // Handler of `sendscore_bt`: posts the given report values and returns at once. Every
    // press sends a new, independent request; each outcome acts on the markers on its own.
    void sendscore_bt_Clicked(const std::vector<int>& reportValues);

    // The form as it is posted: `id1`, `kar1`, `grade1`.
    platform::FormFields form(const std::vector<int>& reportValues) const;
    // The report values as decimal numbers joined by "," ("0,3,...").
    static std::string karList(const std::vector<int>& reportValues);

  private:
    void completed_kar();
    void karioErrorHandler(const std::string& error);  // no reply: I/O failure, refused
    void karonError(int httpStatus);                   // a reply with an error status
    void showFailure();

    platform::Stage& stage_;
    platform::EventLoop& loop_;
    platform::Network& network_;
    const catalogue::Deployment& deployment_;
    progress::Database& database_;
};

}  // namespace miraty::progress
