/*
 * Registers the handlers of the content listener and the report listener and keeps the request
 * counts. Both listeners share one setup: a request is counted, then offered to the fault
 * switches, and reaches its route only if they left it unanswered. Content routes turn the
 * captured path into a file below the content folder, and the report route stores a post before
 * confirming it. Handlers hold references to the shared state and the store, so both must outlive
 * the servers. They run on several threads at once, which is why the counter locks.
 */
#include "routes.h"

#include <filesystem>

#include "info_pages.h"
#include "report_card.h"
#include "responses.h"
#include "static_files.h"

namespace miraty::devserver {

// A ranged request goes into both maps, so rangedCount() is a part of count() and not an addition
// to it.
void RequestCounter::add(const std::string& path, bool ranged) {
    std::lock_guard lock(mutex_);
    ++counts_[path];
    if (ranged)
        ++ranged_[path];
}

int RequestCounter::rangedCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    // Looked up with find(), as operator[] would insert a path merely asked about and does not
    // work on a const map.
    auto it = ranged_.find(path);
    return it == ranged_.end() ? 0 : it->second;
}

int RequestCounter::count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

namespace {

// Report posts are a few hundred bytes; anything much larger is not a report card.
constexpr std::size_t kMaxReportBody = 64 * 1024;

// The comparison is case-sensitive: "a.jpg" is image/jpeg, but "a.JPG" falls through to
// application/octet-stream.
const char* typeOf(const std::string& path) {
    auto endsWith = [&](const char* tail) {
        const std::string t(tail);
        return path.size() >= t.size() && path.compare(path.size() - t.size(), t.size(), t) == 0;
    };
    if (endsWith(".zip"))
        return "application/zip";
    if (endsWith(".jpg") || endsWith(".jpeg"))
        return "image/jpeg";
    if (endsWith(".png"))
        return "image/png";
    return "application/octet-stream";
}

void common(httplib::Server& server, ServedState& state) {
    // A held or delayed answer occupies its worker thread for the whole wait, so the pool size
    // bounds how many can wait while others are still served. httplib takes ownership of the pool.
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server.set_pre_routing_handler([&state](const httplib::Request& req, httplib::Response& res) {
        // Counting comes first, so requests answered by a fault switch are included.
        state.counter.add(req.path, req.has_header("Range"));
        return answerByFaults(state.faults, req, res) ? httplib::Server::HandlerResponse::Handled
                                                      : httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Only empty error bodies are filled in, which keeps texts such as "result=error" from the
        // report route.
        if (res.body.empty())
            sendStatus(res, res.status);
    });
}

// Serves the file below folder named by the request's first capture, or 404.
void serveFolder(ServedState& state, const std::string& folder, const httplib::Request& req,
                 httplib::Response& res) {
    const auto file = resolveInside(state.contentDir + "/" + folder, req.matches[1].str());
    // A path that was refused and a file that could not be read end in the same 404.
    auto bytes = file ? readWholeFile(*file) : std::nullopt;
    if (!bytes) {
        sendStatus(res, 404);
        return;
    }
    // Handed on, not copied: a pack is read once and sent from where it was read. Its ETag
    // follows the file's length and time of change.
    std::error_code ec;
    // With an unreadable time the tag falls back to 0 for that part and rests on the length alone.
    const auto changed = std::filesystem::last_write_time(*file, ec).time_since_epoch().count();
    const std::string etag =
        "\"" + std::to_string(bytes->size()) + "-" + std::to_string(ec ? 0 : changed) + "\"";
    sendBody(state.faults, req, res, std::make_shared<const std::string>(std::move(*bytes)),
             typeOf(req.path), etag);
}

}  // namespace

void addContentRoutes(httplib::Server& server, ServedState& state) {
    common(server, state);
    server.Get("/", [&state](const httplib::Request& req, httplib::Response& res) {
        sendBody(state.faults, req, res, "ok\n", "text/plain");
    });
    // ".+" needs at least one character, so the bare folder path does not match here.
    server.Get(R"(/kalvenor/miraty/(.+))",
               [&state](const httplib::Request& req, httplib::Response& res) {
                   serveFolder(state, "kalvenor/miraty", req, res);
               });
    server.Get(R"(/panel/storage/pictures/banners/(.+))",
               [&state](const httplib::Request& req, httplib::Response& res) {
                   serveFolder(state, "panel/storage/pictures/banners", req, res);
               });
    server.Get(R"(/panel/(about|help|friend|sokhan))",
               [&state](const httplib::Request& req, httplib::Response& res) {
                   sendBody(state.faults, req, res, infoPage(req.path).value_or(""),
                            "text/html; charset=utf-8");
               });
}

void addReportRoutes(httplib::Server& server, ServedState& state, ReportStore& store) {
    common(server, state);
    // httplib refuses a longer body itself, before the handler runs.
    server.set_payload_max_length(kMaxReportBody);
    server.Post(
        "/sendkarnameh.php", [&state, &store](const httplib::Request& req, httplib::Response& res) {
            // Stops at the first missing field: a post without kar1 and grade1 is told about kar1
            // only, and nothing is stored. Presence is all that is tested; a malformed kar1 is
            // stored and shows up as such on the listing page.
            for (const char* field : {"id1", "kar1", "grade1"}) {
                if (!req.has_param(field)) {
                    res.status = 400;
                    res.set_content(std::string("result=error&missing=") + field,
                                    "application/x-www-form-urlencoded");
                    return;
                }
            }
            if (!store.add(req.get_param_value("id1"), req.get_param_value("kar1"),
                           req.get_param_value("grade1"))) {
                res.status = 500;
                res.set_content("result=error", "application/x-www-form-urlencoded");
                return;
            }
            // The report is already stored by now, so a cut or slowed answer can leave the client
            // without its confirmation although the report is listed.
            sendBody(state.faults, req, res, "result=ok", "application/x-www-form-urlencoded");
        });
    // One handler serves both addresses and reads the store anew per request, so a reload shows
    // the latest reports.
    auto listing = [&state, &store](const httplib::Request& req, httplib::Response& res) {
        sendBody(state.faults, req, res, reportsPage(store.all()), "text/html; charset=utf-8");
    };
    server.Get("/", listing);
    server.Get("/reports", listing);
}

}  // namespace miraty::devserver
