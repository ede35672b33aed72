#include "responses.h"

#include <algorithm>
#include <memory>

namespace miraty::devserver {

bool answerByFaults(FaultTable& faults, const httplib::Request& req, httplib::Response& res) {
    if (!faults.waitWhileHeld(req.path)) {
        sendStatus(res, 503);
        return true;
    }
    const PathFaults f = faults.get(req.path);
    if (f.before.count() > 0 && !faults.sleepFor(f.before)) {
        sendStatus(res, 503);
        return true;
    }
    if (f.status) {
        sendStatus(res, *f.status);
        return true;
    }
    if (f.bytes) {
        sendBody(faults, req, res, *f.bytes, "application/octet-stream");
        return true;
    }
    return false;
}

void sendBody(FaultTable& faults, const httplib::Request& req, httplib::Response& res,
              std::string bytes, const std::string& contentType) {
    const PathFaults f = faults.get(req.path);
    if (f.corrupt)
        bytes = corrupted(std::move(bytes));
    if (!f.cut && f.between.count() == 0) {
        res.set_content(std::move(bytes), contentType.c_str());
        return;
    }
    auto body = std::make_shared<const std::string>(std::move(bytes));
    // A cut answer announces the whole length but ends the connection after half of it.
    const std::size_t limit = f.cut ? body->size() / 2 : body->size();
    const std::size_t piece = f.between.count() > 0 ? kSlowPieceBytes : body->size();
    const auto between = f.between;
    res.set_content_provider(body->size(), contentType,
                             [&faults, body, limit, piece, between](std::size_t offset, std::size_t,
                                                                    httplib::DataSink& sink) {
                                 if (offset >= limit)
                                     return false;
                                 const std::size_t n = std::min(piece, limit - offset);
                                 if (!sink.write(body->data() + offset, n))
                                     return false;
                                 if (between.count() > 0 && !faults.sleepFor(between))
                                     return false;
                                 return true;
                             });
}

void sendStatus(httplib::Response& res, int status) {
    res.status = status;
    res.set_content("status " + std::to_string(status) + "\n", "text/plain");
}

}  // namespace miraty::devserver
