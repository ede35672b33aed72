#pragma once
// Routes of the two listeners.
//   HTTPS (download and content server):
//     GET /                                         reachability probe, "200 ok"
//     GET /kalvenor/miraty/<path>                   packs, from <content>/kalvenor/miraty/
//     GET /panel/storage/pictures/banners/<name>    banners, from <content>/panel/storage/...
//     GET /panel/about, /panel/help, /panel/friend, /panel/sokhan   information pages
//   HTTP (report server):
//     POST /sendkarnameh.php   form fields id1, kar1, grade1; answers "result=ok"
//     GET  /, /reports         the received reports as an HTML page
// Every request is counted and passes the fault switches of its path first.
#include <map>
#include <mutex>
#include <string>

#include "faults.h"
#include "http.h"
#include "report_store.h"

namespace miraty::devserver {

class RequestCounter {
  public:
    // ranged: the request asked for part of the body (a Range header).
    void add(const std::string& path, bool ranged = false);
    int count(const std::string& path) const;
    int rangedCount(const std::string& path) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, int> counts_;
    std::map<std::string, int> ranged_;
};

struct ServedState {
    std::string contentDir;
    FaultTable& faults;
    RequestCounter& counter;
};

void addContentRoutes(httplib::Server& server, ServedState& state);
void addReportRoutes(httplib::Server& server, ServedState& state, ReportStore& store);

}  // namespace miraty::devserver
