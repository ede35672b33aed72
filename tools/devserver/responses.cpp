/*
 * Builds the answers of both listeners and applies a path's fault switches in two stages. Before
 * routing, a request may be held, delayed or answered outright; if not, the route's handler
 * supplies a body. Sending that body reads the switches again, settles ETag and Range, and then
 * either hands httplib the whole content or streams it through a provider that can slow, pause or
 * break off. Streaming goes on after the handler has returned, so the fault table must outlive the
 * server's connections.
 */
#include "responses.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>

namespace miraty::devserver {
namespace {

// Takes the Range the request asked for into account. False when the answer is complete
// here (416). httplib cuts the body to req.ranges after the handler; a range the answer
// does not honour is taken off the request, which httplib owns as a modifiable object.
bool applyRange(const httplib::Request& req, httplib::Response& res, std::size_t size,
                const std::string& etag) {
    res.set_header("ETag", etag);
    res.set_header("Accept-Ranges", "bytes");
    if (req.ranges.empty())
        return true;
    auto& ranges = const_cast<httplib::Request&>(req).ranges;
    if (req.has_header("If-Range") && req.get_header_value("If-Range") != etag) {
        ranges.clear();  // changed since: the whole body
        return true;
    }
    if (ranges.size() == 1 && ranges[0].first >= 0 &&
        static_cast<std::size_t>(ranges[0].first) >= size) {
        // Without this httplib would apply the refused range to the short status text.
        ranges.clear();
        sendStatus(res, 416);
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return false;
    }
    return true;
}

// std::hash promises equal results only within one run of the program, so these tags may differ
// after a restart.
std::string etagOf(const std::string& bytes) {
    return "\"" + std::to_string(std::hash<std::string_view>()(bytes)) + "-" +
           std::to_string(bytes.size()) + "\"";
}

}  // namespace

// The order sets the precedence: hold, delay, status, redirect, replacement bytes. When either
// wait returns false the request gets a 503.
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
    if (f.redirect) {
        sendStatus(res, f.redirect->status);
        res.set_header("Location", f.redirect->location);
        return true;
    }
    // Replacement bytes take the usual way out, so corruption, cuts and delays apply to them too.
    if (f.bytes) {
        sendBody(faults, req, res, f.bytes, "application/octet-stream");
        return true;
    }
    return false;
}

void sendBody(FaultTable& faults, const httplib::Request& req, httplib::Response& res,
              std::string bytes, const std::string& contentType) {
    sendBody(faults, req, res, std::make_shared<const std::string>(std::move(bytes)), contentType);
}

void sendBody(FaultTable& faults, const httplib::Request& req, httplib::Response& res,
              std::shared_ptr<const std::string> body, const std::string& contentType,
              const std::string& etag) {
    const PathFaults f = faults.get(req.path);
    // Works on a new string, which leaves the bytes shared with their owner unchanged.
    if (f.corrupt)
        body = std::make_shared<const std::string>(corrupted(*body));
    // A caller's etag describes the intact bytes, so a corrupted body gets a tag made from its own
    // content.
    if (!applyRange(req, res, body->size(), etag.empty() || f.corrupt ? etagOf(*body) : etag))
        return;
    if (!f.cut && f.between.count() == 0 && !f.unsized && !f.pauseAfter) {
        res.set_content(*body, contentType.c_str());
        return;
    }
    // A cut answer announces the whole length but ends the connection after half of it.
    const std::size_t limit = f.cut ? body->size() / 2 : body->size();
    const std::size_t piece = f.between.count() > 0 || f.unsized ? kSlowPieceBytes : body->size();
    const auto between = f.between;
    // Without a pause the mark lies one past the body's size, which offset + n cannot reach.
    const std::size_t pause = f.pauseAfter.value_or(body->size() + 1);
    const std::string path = req.path;
    // Runs after sendBody() has returned: the captured shared_ptr keeps the bytes alive, and
    // returning false makes httplib drop the connection.
    auto provide = [&faults, body, limit, piece, between, pause, path](std::size_t offset,
                                                                       httplib::DataSink& sink) {
        if (offset >= limit)
            return false;
        std::size_t n = std::min(piece, limit - offset);
        // Shortens the piece to end exactly on the mark, as the test below needs equality. With
        // 16384-byte pieces and a pause at 20000, the second piece has 3616 bytes.
        if (offset < pause)
            n = std::min(n, pause - offset);
        if (!sink.write(body->data() + offset, n))
            return false;
        if (offset + n == pause && !faults.waitWhilePaused(path))
            return false;
        if (between.count() > 0 && !faults.sleepFor(between))
            return false;
        return true;
    };
    if (f.unsized) {
        res.set_chunked_content_provider(
            contentType,
            [provide, size = body->size()](std::size_t offset, httplib::DataSink& sink) {
                // The end must be tested before provide(), which returns false there and would
                // break the stream instead of closing it. A cut body still fails at half, so its
                // final chunk is not sent.
                if (offset >= size) {
                    sink.done();
                    return true;
                }
                return provide(offset, sink);
            });
        return;
    }
    // The length httplib asks for is ignored; it calls again with a higher offset for what is
    // left.
    res.set_content_provider(body->size(), contentType,
                             [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return provide(offset, sink);
                             });
}

void sendStatus(httplib::Response& res, int status) {
    res.status = status;
    res.set_content("status " + std::to_string(status) + "\n", "text/plain");
}

}  // namespace miraty::devserver
