#pragma once
// Answers of the development server, with the path's fault switches applied.
#include <memory>
#include <string>

#include "faults.h"
#include "http.h"

namespace miraty::devserver {

// Size of the body pieces a slowed answer sends between its delays.
inline constexpr std::size_t kSlowPieceBytes = 16 * 1024;

// Runs ahead of routing: holds and delays the answer, answers a switched status or replacement
// bytes. True when the request has been answered here.
bool answerByFaults(FaultTable& faults, const httplib::Request& req, httplib::Response& res);

// Sets the body, corrupted, cut or slowed when the path's switches say so. Every body carries
// an ETag (etag, or one made from the bytes) and answers a single Range: 206 with the rest, or
// 416 for a start at or past the end; an If-Range that is not the ETag gets the whole body.
void sendBody(FaultTable& faults, const httplib::Request& req, httplib::Response& res,
              std::string bytes, const std::string& contentType);
// The same for bytes shared with their owner (not copied unless corrupted or sent whole).
void sendBody(FaultTable& faults, const httplib::Request& req, httplib::Response& res,
              std::shared_ptr<const std::string> body, const std::string& contentType,
              const std::string& etag = {});

// A short plain-text answer with this status.
void sendStatus(httplib::Response& res, int status);

}  // namespace miraty::devserver
