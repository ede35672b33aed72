#pragma once
// The class roster a school loads into the service's database (--load-roster FILE): a CSV file
// in UTF-8, one learner a line, three fields
//
//   id,name,class                     (this first line, a header, may be left out)
//   pupil0042,سارا رضایی,پنجم ۱
//   pupil0017,"Reza, Ali",پنجم ۲      (a field with a comma or quote is quoted, "" for a quote)
//
// id follows the learner id rule of miraty-provision (1-32 ASCII letters and digits), each id
// once; name (at most 100 bytes) and class (at most 40 bytes) are not empty and hold no control,
// bidirectional or invisible character. Blank lines are skipped; a byte order mark at the start
// is allowed. A file with any bad line loads nothing: every problem is listed by line.
#include <istream>
#include <string>
#include <vector>

#include "report_database.h"

namespace miraty::reportserver {

struct RosterRead {
    std::vector<RosterEntry> entries;
    std::vector<std::string> problems;  // "line 7: ..."; empty when the file is good
};

RosterRead readRoster(std::istream& in);

}  // namespace miraty::reportserver
