/*
 * Reads a learner list in CSV form and returns the accepted rows beside a numbered message for
 * each refused one. readRoster takes the stream line by line, has fields() split the line, then
 * checks field count, id, repeated id, name and class in that order. A line is dropped at its
 * first problem, but reading goes on, so one pass can report many bad lines. Entries are kept even
 * when there are problems, so a caller has to look at problems before using entries.
 */
#include "roster_file.h"

#include <map>
#include <optional>

#include "provision/provision.h"
#include "shown_text.h"

namespace miraty::reportserver {
namespace {

constexpr std::size_t kMaxLine = 1000;
constexpr std::size_t kMaxLearners = 100000;
constexpr std::size_t kMaxName = 100;
constexpr std::size_t kMaxClass = 40;

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The fields of one CSV line; nullopt with a reason when its quotes are not well formed.
std::optional<std::vector<std::string>> fields(const std::string& line, std::string* why) {
    std::vector<std::string> out;
    std::size_t i = 0;
    // Each pass reads one field and leaves i on its comma or at the end of the line. After a
    // trailing comma i equals line.size(), which still yields one more, empty field: "a,b," has
    // three.
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::string field;
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) {
                    *why = "a quoted field does not end on its line";
                    return std::nullopt;
                }
                // A doubled quote is tested before a single one, or the first of the pair would
                // end the field: "a""b" in the file gives a"b. Blanks between the quotes are kept.
                if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (line[i] == '"') {
                    break;
                } else {
                    field += line[i];
                }
            }
            ++i;
            // Blanks may follow the closing quote, but then only a comma or the line's end: "a" ,b
            // passes and "a"b is refused.
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            if (i < line.size() && line[i] != ',') {
                *why = "text after a quoted field";
                return std::nullopt;
            }
        } else {
            const std::size_t comma = line.find(',', i);
            field =
                trimmed(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
            if (field.find('"') != std::string::npos) {
                *why = "a quote inside a field that is not quoted";
                return std::nullopt;
            }
            i = comma == std::string::npos ? line.size() : comma;
        }
        out.push_back(field);
        if (i >= line.size())
            return out;
        ++i;  // the comma
    }
}

// Why a name or class cannot stand on the teachers' pages, or "".
std::string textProblem(const char* what, const std::string& text, std::size_t longest) {
    if (text.empty())
        return std::string(what) + " is empty";
    // The length counts bytes, not letters: a name in two-byte Persian letters may have 50 of
    // them.
    if (text.size() > longest)
        return std::string(what) + " is longer than " + std::to_string(longest) + " bytes";
    // shownText swaps each character it will not show for a code, so any difference means the text
    // held one. Markup is off because HTML escaping would also change a harmless "&".
    if (shownText(text, TextKind::Name, false) != text)
        return std::string(what) +
               " holds a control, bidirectional or invisible character or is not UTF-8";
    return "";
}

}  // namespace

RosterRead readRoster(std::istream& in) {
    RosterRead read;
    std::map<std::string, int> lineOfId;
    std::string line;
    bool first = true;
    for (int n = 1; std::getline(in, line); ++n) {
        const auto problem = [&](const std::string& why) {
            read.problems.push_back("line " + std::to_string(n) + ": " + why);
        };
        // The mark has to go before the line is split, or the header's first field would not equal
        // "id".
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        // getline leaves the carriage return of a CRLF file at the end of the line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (trimmed(line).empty())
            continue;
        if (line.size() > kMaxLine) {
            problem("longer than " + std::to_string(kMaxLine) + " bytes");
            continue;
        }
        std::string why;
        const auto parts = fields(line, &why);
        if (!parts) {
            problem(why);
            continue;
        }
        // Only the first line that splits into fields can be the header; the same words further
        // down are checked as a learner.
        if (first && parts->size() == 3 && (*parts)[0] == "id" && (*parts)[1] == "name" &&
            (*parts)[2] == "class") {
            first = false;
            continue;
        }
        first = false;
        if (parts->size() != 3) {
            problem("expected 3 fields (id,name,class), found " + std::to_string(parts->size()));
            continue;
        }
        const RosterEntry entry{(*parts)[0], (*parts)[1], (*parts)[2]};
        if (!provision::validLearnerId(entry.learnerId)) {
            problem("the id must be 1 to 32 ASCII letters and digits");
            continue;
        }
        // emplace leaves an id already in the map alone and hands back its line. The id is noted
        // before name and class are checked, so a repeat is reported even when the earlier line is
        // refused for its name.
        if (const auto [at, added] = lineOfId.emplace(entry.learnerId, n); !added) {
            problem("the id " + entry.learnerId + " is already on line " +
                    std::to_string(at->second));
            continue;
        }
        why = textProblem("the name", entry.name, kMaxName);
        if (why.empty())
            why = textProblem("the class", entry.className, kMaxClass);
        if (!why.empty()) {
            problem(why);
            continue;
        }
        // Tested before adding, so exactly kMaxLearners rows fit; one more good row is reported
        // and ends the reading.
        if (read.entries.size() == kMaxLearners) {
            problem("more than " + std::to_string(kMaxLearners) + " learners");
            break;
        }
        read.entries.push_back(entry);
    }
    return read;
}

}  // namespace miraty::reportserver
