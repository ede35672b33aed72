#include "report_posts.h"

#include <gtest/gtest.h>

namespace miraty::test {

httplib::Result postReportForm(httplib::Client& client, const httplib::Params& form, int status) {
    httplib::Result res = client.Post("/sendkarnameh.php", form);
    if (!res) {
        ADD_FAILURE() << "no answer: " << httplib::to_string(res.error());
        return res;
    }
    EXPECT_EQ(res->status, status);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/x-www-form-urlencoded");
    return res;
}

}  // namespace miraty::test
