/*
 * Turns the text listing of screens into a flat vector of positions and answers lookups on it.
 * read loads the file or resource and hands its text to parse, which expands every accepted line
 * into as many entries as its count says. The lookups scan that vector in order; positions are
 * counted from 1 outside and from 0 inside, so each lookup shifts by one.
 */
#include "platform/qt/stage/qt_timeline.h"

#include <QFile>
#include <algorithm>
#include <set>
#include <sstream>

#include "platform/trace.h"

namespace miraty::platform::qt {

QtTimeline QtTimeline::read(const std::string& listingPath) {
    QFile in(QString::fromStdString(listingPath));
    if (!in.open(QIODevice::ReadOnly)) {
        trace("stage", "no timeline listing at " + listingPath);
        return {};
    }
    return parse(in.readAll().toStdString());
}

QtTimeline QtTimeline::parse(const std::string& text) {
    QtTimeline timeline;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // getline leaves the carriage return of a CRLF listing in place; it is dropped here so the
        // fields and the trace stay clear of it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream fields(line);
        std::string label, countText, file;
        if (!(fields >> label) || label[0] == '#')
            continue;
        int count = 0;
        fields >> countText >> file;
        // stoi throws on a missing, non-numeric or overflowing count; each case becomes 0 and is
        // skipped by the check below.
        try {
            count = std::stoi(countText);
        } catch (...) {
            count = 0;
        }
        if (count <= 0 || file.empty() || file.find("..") != std::string::npos || file[0] == '/') {
            trace("stage", "timeline line " + std::to_string(lineNumber) + " skipped: " + line);
            continue;
        }
        // The line "intro 3 a.qml" gives three entries for a.qml with indexInGroup 1, 2 and 3, and
        // only the first carries the label "intro".
        for (int i = 1; i <= count; ++i)
            timeline.positions_.push_back({i == 1 && label != "-" ? label : "", file, i});
    }
    return timeline;
}

const TimelinePosition* QtTimeline::at(int position) const {
    if (position < 1 || position > count())
        return nullptr;
    return &positions_[position - 1];
}

std::optional<int> QtTimeline::positionOf(const std::string& label) const {
    // Entries without a label store an empty string, so an empty search would otherwise match the
    // first of them.
    if (label.empty())
        return std::nullopt;
    for (int i = 0; i < count(); ++i)
        if (positions_[i].label == label)
            return i + 1;
    return std::nullopt;
}

std::string QtTimeline::labelAt(int position) const {
    // A position past the end starts from the last entry, while 0 or less skips the loop and gives
    // an empty label.
    for (int i = std::min(position, count()); i >= 1; --i)
        if (!positions_[i - 1].label.empty())
            return positions_[i - 1].label;
    return {};
}

std::vector<std::string> QtTimeline::files() const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const TimelinePosition& p : positions_)
        if (seen.insert(p.file).second)
            out.push_back(p.file);
    return out;
}

}  // namespace miraty::platform::qt
