#include "teachers_page.h"

#include <cstdio>
#include <ctime>

#include "devserver/report_card.h"
#include "shown_text.h"

namespace miraty::reportserver {
namespace {

using devserver::htmlEscape;
using devserver::ReportGroup;
using devserver::reportGroups;

constexpr const char* kStyle =
    "body{font-family:'DejaVu Sans',sans-serif;margin:1.5em;color:#222;background:#fbfaf7}"
    "h1{font-size:1.4em}h2{font-size:1.1em;margin:1.2em 0 .3em}"
    "table{border-collapse:collapse;margin:.3em 0 1em}"
    "td,th{border:1px solid #bbb;padding:3px 8px;text-align:center}th{background:#eee}"
    "th a{color:inherit}th a.sorted{text-decoration-thickness:3px}"
    ".g4{background:#c8e6c9}.g3{background:#e6f2c2}.g2{background:#fff1c1}.g1{background:#f8d3c9}"
    ".g0{color:#999}nav{margin-bottom:1em}nav a,nav button{margin-left:1em}"
    ".done{color:#666;font-size:.8em;white-space:nowrap}.none{color:#999}"
    ".mark{font:.8em monospace;color:#900;background:#fde2e2;border:1px solid #d99;"
    "border-radius:3px;padding:0 2px;direction:ltr;unicode-bidi:isolate}"
    "form.filters{margin:.5em 0 1em;display:flex;flex-wrap:wrap;gap:.5em 1em;align-items:end}"
    ".pager{margin:.5em 0 1em}.pager a{margin:0 .5em}"
    ".subject{display:inline-block;vertical-align:top;margin:0 0 1em 2em;max-width:100%}"
    ".scroll{overflow-x:auto;max-width:100%}"
    "svg{background:#fff;border:1px solid "
    "#ccc;max-width:100%;height:auto}form.login{max-width:20em}"
    "input,select,button{font-size:1em;padding:4px}"
    "@media (max-width:640px){body{margin:.6em}h1{font-size:1.15em}"
    "#learners thead{display:none}"
    "#learners,#learners tbody,#learners tr,#learners td{display:block}"
    "#learners tr{border:1px solid #bbb;background:#fff;margin:0 0 .8em}"
    "#learners td{border:0;border-bottom:1px solid #eee;display:flex;"
    "justify-content:space-between;gap:1em;text-align:start}"
    "#learners td::before{content:attr(data-label);font-weight:bold}"
    ".subject{display:block;margin:0 0 1em}.subject td,.subject th{padding:2px 4px}"
    ".subject table{font-size:.85em}.subject tr>th:first-child{position:sticky;right:0}}"
    ".printed{display:none}"
    "@media print{@page{size:A4;margin:10mm}.older{display:none}.printed{display:block}"
    "nav,form,button,.pager{display:none!important}"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    "body{margin:0;background:#fff;font-size:7.5pt}h1{font-size:11pt;margin:0 0 4pt}"
    "h2{font-size:8.5pt;margin:0 0 2pt}.subject{margin:0 0 5pt 5pt;break-inside:avoid}"
    "td,th{padding:0 2px}table{margin:0}svg{display:none}.scroll{overflow:visible}"
    "main.learner{columns:2;column-gap:8pt}main>h1,main>p{column-span:all}"
    ".subject{display:block;margin:0 0 5pt}"
    "#learners tr{break-inside:avoid}main{break-after:page}}";

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
           htmlEscape(title) + "</title><style>" + kStyle + "</style></head><body>\n" + body +
           "</body></html>\n";
}

std::string navigation() {
    return "<nav><a href=\"/teachers\">همهٔ دانش‌آموزان</a>"
           "<a href=\"/teachers/report-cards.csv\">خروجی CSV</a>"
           "<form method=\"post\" action=\"/teachers/logout\" style=\"display:inline\">"
           "<button type=\"submit\">خروج</button></form></nav>\n";
}

std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    return out;
}

// The card's values; all zeros for a list that is not well formed (never stored so).
std::vector<int> valuesOf(const StoredCard& card) {
    return devserver::parseReportValues(card.values)
        .value_or(std::vector<int>(devserver::reportValueCount(), 0));
}

// Lesson number of a report value name ("k_o_f12" gives "12").
std::string lessonOf(const std::string& valueName) {
    return valueName.substr(valueName.rfind("_f") + 2);
}

std::string oneDecimal(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = persianDigits(text);
    const std::size_t dot = out.find('.');
    return dot == std::string::npos ? out : out.replace(dot, 1, "٫");
}

// Cards of a learner's page that go on the printed sheet (the newest), so it stays one sheet.
constexpr std::size_t kPrintedCards = 4;

// Iran's time, in which the pages show when a card came (the export keeps UTC).
constexpr int kShownOffsetMinutes = 3 * 60 + 30;

// A Gregorian date as a Solar Hijri one (the calendar of Iran's schools).
void solarHijri(int gy, int gm, int gd, int& jy, int& jm, int& jd) {
    static const int daysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int gy2 = gm > 2 ? gy + 1 : gy;
    long days = 355666L + 365L * gy + (gy2 + 3) / 4 - (gy2 + 99) / 100 + (gy2 + 399) / 400 + gd +
                daysBefore[gm - 1];
    jy = -1595 + 33 * static_cast<int>(days / 12053);
    days %= 12053;
    jy += 4 * static_cast<int>(days / 1461);
    days %= 1461;
    if (days > 365) {
        jy += static_cast<int>((days - 1) / 365);
        days = (days - 1) % 365;
    }
    jm = days < 186 ? 1 + static_cast<int>(days / 31) : 7 + static_cast<int>((days - 186) / 30);
    jd = days < 186 ? 1 + static_cast<int>(days % 31) : 1 + static_cast<int>((days - 186) % 30);
}

// "1405/10/10" and "12:04" of a received time ("2026-12-31 08:34:38", UTC), in Iran's time.
std::pair<std::string, std::string> shownTime(const std::string& received) {
    std::tm t{};
    if (std::sscanf(received.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                    &t.tm_hour, &t.tm_min, &t.tm_sec) != 6)
        return {received, ""};
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    const std::time_t shown = timegm(&t) + kShownOffsetMinutes * 60;
    std::tm local{};
    gmtime_r(&shown, &local);
    int jy = 0, jm = 0, jd = 0;
    solarHijri(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, jy, jm, jd);
    char date[32], time[16];
    std::snprintf(date, sizeof date, "%04d/%02d/%02d", jy, jm, jd);
    std::snprintf(time, sizeof time, "%02d:%02d", local.tm_hour, local.tm_min);
    return {date, time};
}

// Outside text isolated from its neighbours, with its hidden characters made visible.
std::string isolated(const std::string& text, TextKind kind, const std::string& attributes = "") {
    return "<bdi" + attributes + ">" + shownText(text, kind) + "</bdi>";
}

std::string overviewLink(const OverviewQuery& q) {
    std::string link =
        "/teachers?sort=" + overviewSortKeys()[static_cast<std::size_t>(q.sortColumn)];
    if (q.descending)
        link += "&amp;order=desc";
    if (!q.className.empty())
        link += "&amp;class=" + percentEncoded(q.className);
    if (!q.search.empty())
        link += "&amp;q=" + percentEncoded(q.search);
    if (q.offset > 0)
        link += "&amp;page=" + std::to_string(q.offset / q.limit + 1);
    return link;
}

// "صفحهٔ ۲ از ۵" with links to the pages before and after; nothing for a single page.
std::string pager(std::int64_t current, std::int64_t pages, const std::string& before,
                  const std::string& after, const char* beforeText, const char* afterText) {
    if (pages <= 1)
        return "";
    std::string html = "<p class=\"pager\">";
    if (current > 1)
        html += "<a rel=\"prev\" href=\"" + before + "\">" + beforeText + "</a>";
    html += "صفحهٔ " + persianDigits(std::to_string(current)) + " از " +
            persianDigits(std::to_string(pages));
    if (current < pages)
        html += "<a rel=\"next\" href=\"" + after + "\">" + afterText + "</a>";
    return html + "</p>\n";
}

std::string option(const std::string& value, const std::string& text, bool selected) {
    return "<option value=\"" + htmlEscape(value) + "\"" + (selected ? " selected" : "") + ">" +
           text + "</option>";
}

// Class, search and order of the overview (the column headings sort too, on wide screens).
std::string filterForm(const OverviewResult& result, const OverviewQuery& query,
                       const std::vector<std::string>& titles) {
    std::string html = "<form class=\"filters\" method=\"get\" action=\"/teachers\">";
    if (!result.classes.empty()) {
        html += "<label>کلاس <select name=\"class\">" + option("", "همه", query.className.empty());
        for (const std::string& name : result.classes)
            html += option(name, htmlEscape(shownText(name, TextKind::Name, false)),
                           name == query.className);
        html += "</select></label>";
    }
    html += "<label>شناسه یا نام <input type=\"search\" name=\"q\" maxlength=\"100\" value=\"" +
            htmlEscape(query.search) + "\"></label><label>ترتیب <select name=\"sort\">";
    for (std::size_t column = 0; column < titles.size(); ++column)
        if (!result.classes.empty() || (column != 1 && column != 2))
            html += option(overviewSortKeys()[column], htmlEscape(titles[column]),
                           static_cast<int>(column) == query.sortColumn);
    html += "</select></label><label><select name=\"order\">" +
            option("asc", "صعودی", !query.descending) + option("desc", "نزولی", query.descending) +
            "</select></label><button type=\"submit\">نمایش</button></form>\n";
    return html;
}

// A grade on a card; an older card's is left out of the printed sheet.
std::string gradeCell(int value, bool older) {
    const std::string word = value > 0 ? gradeWord(value) : "—";
    return "<td class=\"g" + std::to_string(value) + (older ? " older" : "") + "\">" + word +
           "</td>";
}

// A small line chart of the subject's mean on each card, oldest at the right as the table
// reads; the grid lines stand at the four grades. A mean below 0 (nothing done) is not drawn.
std::string chart(const std::vector<double>& means, const std::string& title) {
    const int width = 240, height = 70, pad = 8;
    std::string svg = "<svg role=\"img\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "\"><title>" + htmlEscape(title) + "</title>";
    auto y = [&](double v) { return height - pad - v / 4.0 * (height - 2 * pad); };
    for (int g = 1; g <= 4; ++g)
        svg += "<line x1=\"0\" x2=\"" + std::to_string(width) + "\" y1=\"" +
               std::to_string(static_cast<int>(y(g))) + "\" y2=\"" +
               std::to_string(static_cast<int>(y(g))) + "\" stroke=\"#e4e4e4\"/>";
    std::string points;
    int drawn = 0;
    for (std::size_t i = 0; i < means.size(); ++i) {
        if (means[i] < 0)
            continue;  // no lesson of the subject done on this card
        ++drawn;
        const double step = means.size() > 1 ? (width - 2.0 * pad) / (means.size() - 1) : 0;
        const int x = static_cast<int>(width - pad - step * static_cast<double>(i));
        const std::string at =
            std::to_string(x) + "," + std::to_string(static_cast<int>(y(means[i])));
        points += (points.empty() ? "" : " ") + at;
        svg += "<circle cx=\"" + std::to_string(x) + "\" cy=\"" +
               std::to_string(static_cast<int>(y(means[i]))) + "\" r=\"3\" fill=\"#2a6fb0\"/>";
    }
    if (drawn > 1)
        svg += "<polyline fill=\"none\" stroke=\"#2a6fb0\" stroke-width=\"2\" points=\"" + points +
               "\"/>";
    return svg + "</svg>";
}

std::string csvField(const std::string& text) {
    // Cells a spreadsheet would run as a formula start with a quote mark instead.
    std::string value = text;
    if (!value.empty() && std::string("=+-@\t\r").find(value[0]) != std::string::npos)
        value.insert(0, "'");
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (char c : value)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

std::string gradeWord(int value) {
    static const char* words[] = {"خیلی خوب", "خوب", "قابل قبول", "نیازمند تلاش"};
    return value >= 1 && value <= 4 ? words[4 - value] : "";
}

std::string persianDigits(const std::string& text) {
    static const char* digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string out;
    for (char c : text)
        out += c >= '0' && c <= '9' ? digits[c - '0'] : std::string(1, c);
    return out;
}

std::string shownTimeText(const std::string& received, const char* between) {
    const auto [date, time] = shownTime(received);
    return persianDigits(htmlEscape(date)) + between + persianDigits(htmlEscape(time));
}

std::string loginPage(const std::string& message) {
    std::string body = "<h1>کارنامه‌های دانش‌آموزان</h1>\n";
    if (!message.empty())
        body += "<p class=\"message\">" + htmlEscape(message) + "</p>\n";
    body +=
        "<form class=\"login\" method=\"post\" action=\"/teachers/login\">"
        "<label>نام کاربری <input id=\"name\" name=\"name\" dir=\"ltr\" maxlength=\"32\" "
        "autocomplete=\"username\" placeholder=\"teacher\"></label> "
        "<label>رمز معلم <input id=\"password\" type=\"password\" name=\"password\" "
        "autocomplete=\"current-password\" required autofocus></label> "
        "<button id=\"login\" type=\"submit\">ورود</button></form>\n";
    return page("ورود معلم", body);
}

SubjectResult subjectResult(const std::vector<int>& values, std::size_t first, std::size_t count) {
    SubjectResult result;
    result.lessons = static_cast<int>(count);
    int sum = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        if (values[i] > 0) {
            sum += values[i];
            ++result.done;
        }
    }
    result.mean = result.done ? static_cast<double>(sum) / result.done : 0;
    return result;
}

std::string subjectText(const SubjectResult& result) {
    return (result.done ? oneDecimal(result.mean) : std::string("—")) + " <span class=\"done\">(" +
           persianDigits(std::to_string(result.done)) + " از " +
           persianDigits(std::to_string(result.lessons)) + ")</span>";
}

std::string overviewPage(const OverviewResult& result, const OverviewQuery& query) {
    const bool roster = !result.classes.empty();
    std::vector<std::string> titles = {"شناسه", "نام", "کلاس", "دریافت (وقت ایران)"};
    for (const ReportGroup& group : reportGroups())
        titles.push_back(group.title);
    const auto shownColumn = [&](std::size_t column) {
        return roster || (column != 1 && column != 2);
    };

    std::string body = navigation() + "<main><h1>دانش‌آموزان (" +
                       persianDigits(std::to_string(result.total)) + ")</h1>\n" +
                       filterForm(result, query, titles) + "<table id=\"learners\"><thead><tr>";
    for (std::size_t column = 0; column < titles.size(); ++column) {
        if (!shownColumn(column))
            continue;
        const bool sorted = static_cast<int>(column) == query.sortColumn;
        OverviewQuery by = query;
        by.sortColumn = static_cast<int>(column);
        by.descending = sorted && !query.descending;
        by.offset = 0;
        body += "<th><a" + std::string(sorted ? " class=\"sorted\"" : "") + " href=\"" +
                overviewLink(by) + "\">" + htmlEscape(titles[column]) +
                (sorted ? (query.descending ? " ▼" : " ▲") : "") + "</a></th>";
    }
    body += "</tr></thead><tbody>\n";
    for (const OverviewRow& row : result.rows) {
        const std::string& id = row.learner.learnerId;
        body += "<tr><td data-label=\"" + titles[0] +
                "\"><a class=\"learner\" href=\"/teachers/learner?id=" + percentEncoded(id) +
                "\">" + isolated(id, TextKind::Id) + "</a></td>";
        if (roster)
            body += "<td data-label=\"" + titles[1] + "\">" +
                    isolated(row.learner.name, TextKind::Name) + "</td><td data-label=\"" +
                    titles[2] + "\">" + isolated(row.learner.className, TextKind::Name) + "</td>";
        if (!row.latest) {
            body += "<td data-label=\"" + titles[3] + "\" class=\"none\" colspan=\"" +
                    std::to_string(titles.size() - 3) +
                    "\">کارنامه‌ای نرسیده است.</td></tr>\n";
            continue;
        }
        body += "<td data-label=\"" + titles[3] + "\">" + shownTimeText(row.latest->received, " ") +
                "</td>";
        const std::vector<int> values = valuesOf(*row.latest);
        std::size_t first = 0, column = 4;
        for (const ReportGroup& group : reportGroups()) {
            body += "<td data-label=\"" + htmlEscape(titles[column++]) + "\"><span>" +
                    subjectText(subjectResult(values, first, group.valueNames.size())) +
                    "</span></td>";
            first += group.valueNames.size();
        }
        body += "</tr>\n";
    }
    body += "</tbody></table>\n";
    const std::int64_t pages = (result.total + query.limit - 1) / query.limit;
    const std::int64_t current = query.offset / query.limit + 1;
    OverviewQuery newer = query, older = query;
    newer.offset -= query.limit;
    older.offset += query.limit;
    body += pager(current, pages, overviewLink(newer), overviewLink(older), "قبلی", "بعدی");
    return page("کارنامه‌های دانش‌آموزان", body + "</main>\n");
}

std::string learnerPage(const std::string& learnerId, const HistoryResult& history,
                        std::int64_t pageNumber) {
    const RosterEntry& learner = history.learner;
    std::string body = navigation() + "<main class=\"learner\"><h1>کارنامه‌های " +
                       isolated(learnerId, TextKind::Id, " id=\"learner\"") + " (" +
                       persianDigits(std::to_string(history.total)) + ")</h1>\n";
    if (!learner.name.empty())
        body += "<p class=\"who\"><span id=\"name\">" + isolated(learner.name, TextKind::Name) +
                "</span>، کلاس " + isolated(learner.className, TextKind::Name) + "</p>\n";
    const std::string title = shownText(learnerId, TextKind::Id, false);
    if (history.cards.empty())
        return page(title, body + "<p>کارنامه‌ای نرسیده است.</p></main>\n");
    const std::int64_t pages = (history.total + kCardsPerPage - 1) / kCardsPerPage;
    const std::string link = "/teachers/learner?id=" + percentEncoded(learnerId) + "&amp;page=";
    const std::string pagerHtml =
        pager(pageNumber, pages, link + std::to_string(pageNumber - 1),
              link + std::to_string(pageNumber + 1), "جدیدتر", "قدیمی‌تر");
    body += pagerHtml;
    if (history.cards.size() > kPrintedCards)
        body += "<p class=\"printed\">" + persianDigits(std::to_string(kPrintedCards)) +
                " کارنامهٔ تازه‌ترِ این صفحه</p>\n";
    std::vector<std::vector<int>> values;
    for (const StoredCard& card : history.cards)
        values.push_back(valuesOf(card));
    std::size_t first = 0;
    for (const ReportGroup& group : reportGroups()) {
        const std::size_t count = group.valueNames.size();
        std::vector<double> means;
        for (const auto& v : values) {
            const SubjectResult result = subjectResult(v, first, count);
            means.push_back(result.done ? result.mean : -1);
        }
        body += "<section class=\"subject\"><h2>" + htmlEscape(group.title) +
                " <span class=\"latest\">" +
                subjectText(subjectResult(values.back(), first, count)) + "</span></h2>" +
                chart(means, group.title) + "\n<div class=\"scroll\"><table><tr><th>درس</th>";
        for (std::size_t card = 0; card < history.cards.size(); ++card)
            body += std::string(card + kPrintedCards < history.cards.size() ? "<th class=\"older\">"
                                                                            : "<th>") +
                    shownTimeText(history.cards[card].received, "<br>") + "</th>";
        body += "</tr>\n";
        for (std::size_t row = 0; row < count; ++row) {
            body += "<tr><th>" + persianDigits(lessonOf(group.valueNames[row])) + "</th>";
            for (std::size_t card = 0; card < values.size(); ++card)
                body += gradeCell(values[card][first + row], card + kPrintedCards < values.size());
            body += "</tr>\n";
        }
        body += "</table></div></section>\n";
        first += count;
    }
    return page(title, body + "</main>\n");
}

std::string csvHeader() {
    std::string line = "seq,learner_id,received_utc,sender,grade";
    for (const ReportGroup& group : reportGroups())
        for (const std::string& name : group.valueNames)
            line += "," + name;
    return line + "\r\n";
}

std::string csvLine(const StoredCard& card) {
    std::string line = std::to_string(card.seq) + "," + csvField(card.learnerId) + "," +
                       csvField(card.received) + "," + csvField(card.sender) + "," +
                       csvField(card.grade);
    for (int v : valuesOf(card))
        line += "," + std::to_string(v);
    return line + "\r\n";
}

}  // namespace miraty::reportserver
