#pragma once
// Report card forms posted as the app posts them, to either report server: the test servers'
// and the school's report service.
#include "devserver/http.h"

namespace miraty::test {

// Posts form to the report address and checks the answer: there is one, with this status and
// the form encoding the app reads. The answer, or none (the failure is recorded).
httplib::Result postReportForm(httplib::Client& client, const httplib::Params& form, int status);

}  // namespace miraty::test
