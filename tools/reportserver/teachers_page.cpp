/*
 * Builds the teachers' HTML pages and the CSV export as strings, from query results the caller
 * hands in; it reads no database and keeps no changing state. Pages are put together from small
 * helpers and closed by page(), which adds the head and the style sheet. A card's values are one
 * flat list in the order of reportGroups(), so the loops walk the groups with a running start
 * index, and titles, sort keys, cells and CSV columns must keep matching orders. Some helper
 * arguments are raw text that gets escaped, others are ready markup inserted as it is, so check
 * which form one takes before passing it. Times come in as UTC text and pass through shownTime()
 * for the pages, while csvLine() writes them unconverted.
 */
#include "teachers_page.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

#include "devserver/report_card.h"
#include "shown_text.h"

namespace miraty::reportserver {
namespace {

using devserver::htmlEscape;
using devserver::ReportGroup;
using devserver::reportGroups;

// The class names here are tied to the code below: gradeCell() builds g0 to g4 from the value and
// adds older, and learnerPage() writes printed. On narrow screens the heading row of #learners is
// hidden and each cell shows its data-label instead, so a new overview column needs that
// attribute. Printing hides older and reveals printed.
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
    ".pager{margin:.5em 0 1em}.pager a{margin:0 .5em}.pager form{display:inline-block;"
    "margin:0 1em}.pager input{width:5em}"
    ".subject{display:inline-block;vertical-align:top;margin:0 0 1em 2em;"
    "max-width:calc(100% - 2em)}"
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
    "nav,form,button,.pager,.export{display:none!important}"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    "body{margin:0;background:#fff;font-size:7.5pt}h1{font-size:11pt;margin:0 0 4pt}"
    "h2{font-size:8.5pt;margin:0 0 2pt}.subject{margin:0 0 5pt 5pt;break-inside:avoid}"
    "td,th{padding:0 2px}table{margin:0}svg.chart{width:45mm;height:auto;display:block}"
    ".scroll{overflow:visible}"
    "main.learner{columns:2;column-gap:8pt}main>h1,main>p{column-span:all}"
    ".subject{display:block;margin:0 0 5pt}"
    "#learners tr{break-inside:avoid}main{break-after:page}}";

// The title is raw text and is escaped here; the body must already be finished markup. Escaping a
// title before the call would show its entities to the reader.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
           htmlEscape(title) + "</title><style>" + kStyle + "</style></head><body>\n" + body +
           "</body></html>\n";
}

// Logging out is a POST form and not a link, so merely following or prefetching an address does
// not end the session.
std::string navigation() {
    return "<nav><a href=\"/teachers\">همهٔ دانش‌آموزان</a>"
           "<a href=\"/teachers/report-cards.csv\">همهٔ کارنامه‌های مدرسه "
           "(CSV)</a>"
           "<form method=\"post\" action=\"/teachers/logout\" style=\"display:inline\">"
           "<button type=\"submit\">خروج</button></form></nav>\n";
}

// Encodes byte by byte, so a UTF-8 letter becomes one %XX group per byte: "۱" is DB B1 and gives
// "%DB%B1", a space gives "%20". The result holds only ASCII letters, digits and - _ . ~ %, so it
// can go into an href without HTML escaping.
std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: with a signed char, c >> 4 would be negative for non-ASCII bytes
    // and index before the start of hex.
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
    // The fallback is a full-length list and not an empty one, because callers index it by
    // position across the subjects without checking its size.
    return devserver::parseReportValues(card.values)
        .value_or(std::vector<int>(devserver::reportValueCount(), 0));
}

// Lesson number of a report value name ("k_o_f12" gives "12").
std::string lessonOf(const std::string& valueName) {
    // The last "_f" counts, so an earlier one in the name does no harm; the name must contain one.
    // In "k_o_f12" it is found at 3, and the text from 5 on is "12".
    return valueName.substr(valueName.rfind("_f") + 2);
}

std::string oneDecimal(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", value);
    // The digits are replaced first; the point is still ASCII then and can be found and swapped
    // for the Persian decimal sign. So 3.667 becomes "3.7", then "۳٫۷".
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
    // Days before each month in a common year; a leap day of the current year is added through gy2
    // below.
    static const int daysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // From March on, the leap-year terms must also count this year's own 29 February, so they are
    // given the next year; in January and February that day has not come yet.
    const int gy2 = gm > 2 ? gy + 1 : gy;
    // A running day number. For 2026-12-31 it is 355666 + 739490 + 507 - 21 + 6 + 31 + 334 =
    // 1096013.
    long days = 355666L + 365L * gy + (gy2 + 3) / 4 - (gy2 + 99) / 100 + (gy2 + 399) / 400 + gd +
                daysBefore[gm - 1];
    // Takes out whole 33-year cycles of 12053 days (33 * 365 plus 8 leap days). 1096013 holds 90
    // of them, giving year 1375 with 11243 days left.
    jy = -1595 + 33 * static_cast<int>(days / 12053);
    days %= 12053;
    // Then whole four-year blocks of 1461 days: 11243 holds 7, giving year 1403 with 1016 days
    // left.
    jy += 4 * static_cast<int>(days / 1461);
    days %= 1461;
    // The first year of a block is its leap year, with days 0 to 365, so day 365 still belongs to
    // it. Later years have 365 days, and the 1 taken off is that leap day: 1015 / 365 adds 2 and
    // gives 1405, with day 285 left.
    if (days > 365) {
        jy += static_cast<int>((days - 1) / 365);
        days = (days - 1) % 365;
    }
    // The first six months have 31 days, 186 together, and the later ones 30. Day 285 is 99 days
    // past 186, so the month is 7 + 3 = 10 and the day is 1 + 9 = 10: 1405/10/10.
    jm = days < 186 ? 1 + static_cast<int>(days / 31) : 7 + static_cast<int>((days - 186) / 30);
    jd = days < 186 ? 1 + static_cast<int>(days % 31) : 1 + static_cast<int>((days - 186) % 30);
}

// "1405/10/10" and "12:04" of a received time ("2026-12-31 08:34:38", UTC), in Iran's time.
std::pair<std::string, std::string> shownTime(const std::string& received) {
    std::tm t{};
    // All six numbers must be read. Otherwise the text is returned unchanged as the date, with an
    // empty time, so a caller has to treat the date as arbitrary text.
    if (std::sscanf(received.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                    &t.tm_hour, &t.tm_min, &t.tm_sec) != 6)
        return {received, ""};
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // timegm reads the fields as UTC whatever the server's time zone is. The offset is added to
    // the seconds, not to the hour, so day, month and year roll over by themselves: 22:00 on 31
    // December becomes 01:30 on 1 January, before the calendar is converted.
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
    // The attributes go into the tag as they are and must bring their own leading space, as in "
    // id=\"learner\"".
    return "<bdi" + attributes + ">" + shownText(text, kind) + "</bdi>";
}

// Returns the address ready for an HTML attribute, with "&amp;" between parameters, so it must not
// be escaped again or used outside HTML. Descending order, class, search and page appear only when
// they differ from the defaults. sortColumn must be a valid index into overviewSortKeys().
std::string overviewLink(const OverviewQuery& q) {
    std::string link =
        "/teachers?sort=" + overviewSortKeys()[static_cast<std::size_t>(q.sortColumn)];
    if (q.descending)
        link += "&amp;order=desc";
    if (!q.className.empty())
        link += "&amp;class=" + percentEncoded(q.className);
    if (!q.search.empty())
        link += "&amp;q=" + percentEncoded(q.search);
    // The address carries a page number, not an offset: offset 100 with a limit of 50 gives
    // page=3. The first page is left unnamed.
    if (q.offset > 0)
        link += "&amp;page=" + std::to_string(q.offset / q.limit + 1);
    return link;
}

// How a pager reaches page n (from 1), and the query fields its page-jump form keeps.
struct PagerLinks {
    // Must return an address ready for an attribute, since pager() inserts it as it is. The values
    // in fields are the opposite: raw text, escaped by hiddenField().
    std::function<std::string(std::int64_t)> page;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string action;
};

std::string hiddenField(const std::string& name, const std::string& value) {
    return "<input type=\"hidden\" name=\"" + htmlEscape(name) + "\" value=\"" + htmlEscape(value) +
           "\">";
}

// "صفحهٔ ۲ از ۵" with links to the first page, the pages before and after and the last one,
// and a form that jumps to any page; nothing for a single page.
std::string pager(std::int64_t current, std::int64_t pages, const PagerLinks& links,
                  const char* beforeText, const char* afterText) {
    if (pages <= 1)
        return "";
    std::string html = "<div class=\"pager\">";
    if (current > 1)
        html += "<a class=\"first\" href=\"" + links.page(1) +
                "\">« اولین</a><a rel=\"prev\" href=\"" + links.page(current - 1) + "\">" +
                beforeText + "</a>";
    html += "صفحهٔ " + persianDigits(std::to_string(current)) + " از " +
            persianDigits(std::to_string(pages));
    if (current < pages)
        html += "<a rel=\"next\" href=\"" + links.page(current + 1) + "\">" + afterText +
                "</a><a class=\"last\" href=\"" + links.page(pages) + "\">آخرین »</a>";
    html += "<form class=\"jump\" method=\"get\" action=\"" + links.action + "\">";
    // A browser replaces the query part of a GET form's action with the form's fields, so the
    // sort, filter or learner id would be lost on a jump unless sent as hidden fields.
    for (const auto& [name, value] : links.fields)
        html += hiddenField(name, value);
    html += "<label>برو به صفحهٔ <input type=\"number\" name=\"page\" min=\"1\" max=\"" +
            std::to_string(pages) + "\" value=\"" + std::to_string(current) +
            "\" required></label> <button type=\"submit\">برو</button></form>";
    return html + "</div>\n";
}

// The value is escaped here but the text is not, so callers escape outside text before passing it.
std::string option(const std::string& value, const std::string& text, bool selected) {
    return "<option value=\"" + htmlEscape(value) + "\"" + (selected ? " selected" : "") + ">" +
           text + "</option>";
}

// Class, search and order of the overview (the column headings sort too, on wide screens).
std::string filterForm(const OverviewResult& result, const OverviewQuery& query,
                       const std::vector<std::string>& titles) {
    std::string html = "<form class=\"filters\" method=\"get\" action=\"/teachers\">";
    // Without any classes there is no picker, and the name and class columns (1 and 2) are not
    // offered for sorting, the same rule the table in overviewPage() follows.
    if (!result.classes.empty()) {
        html += "<label>کلاس <select name=\"class\">" + option("", "همه", query.className.empty());
        for (const std::string& name : result.classes)
            html += option(name, htmlEscape(shownText(name, TextKind::Name, false)),
                           name == query.className);
        html += "</select></label>";
    }
    // The form has no page field, so a new filter, search or order starts again from the first
    // page.
    html += "<label>شناسه یا نام <input type=\"search\" name=\"q\" maxlength=\"100\" value=\"" +
            htmlEscape(query.search) + "\"></label><label>ترتیب <select name=\"sort\">";
    // titles and overviewSortKeys() are read with the same index, so both lists must stay in the
    // same order.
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
    // 0 means no grade and shows a dash; it still gets its own class, g0, which greys it.
    const std::string word = value > 0 ? gradeWord(value) : "—";
    return "<td class=\"g" + std::to_string(value) + (older ? " older" : "") + "\">" + word +
           "</td>";
}

// "10/10" of a received time, in Persian digits: the day on a chart's axis.
std::string shortDay(const std::string& received) {
    const std::string date = shownTime(received).first;
    // Drops the year and its slash, five characters: "1405/10/10" leaves "10/10".
    return persianDigits(date.size() > 5 ? date.substr(5) : date);
}

// A label of a chart; the chart lays out left to right, a sentence reads right to left.
std::string svgText(int x, int y, const std::string& anchor, const std::string& text,
                    bool sentence = false) {
    return "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" text-anchor=\"" +
           anchor + "\"" + (sentence ? " direction=\"rtl\"" : "") +
           " font-size=\"10\" fill=\"#555\">" + text + "</text>";
}

// A line chart of the subject's mean on each card: the cards along the bottom axis, oldest at
// the left and newest at the right (as the table's columns run from the newest at the right),
// the first and last labelled with their day; the grades 1 to 4 up the side, labelled, with a
// grid line each. A mean below 0 (nothing done) is not drawn.
std::string chart(const std::vector<double>& means, const std::vector<std::string>& days,
                  const std::string& title) {
    const int width = 280, height = 112, left = 30, right = 10, top = 8, bottom = 30;
    std::string svg = "<svg class=\"chart\" role=\"img\" direction=\"ltr\" width=\"" +
                      std::to_string(width) + "\" height=\"" + std::to_string(height) +
                      "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
                      "\"><title>" + htmlEscape(title) + "</title>";
    // Maps a grade to a pixel row in the 74 pixels between the margins, growing downwards: 4 is at
    // 8, 2 at 45 and 0 at 82, on the bottom axis.
    auto y = [&](double v) {
        return static_cast<int>(height - bottom - v / 4.0 * (height - top - bottom));
    };
    // Spreads the cards over the 240 pixels between the side margins: four cards stand at x = 30,
    // 110, 190 and 270. A single card has no gap to divide by, so the step is 0 and it stands at
    // the left.
    const double step =
        means.size() > 1 ? (width - left - right) / static_cast<double>(means.size() - 1) : 0;
    auto x = [&](std::size_t i) { return static_cast<int>(left + step * static_cast<double>(i)); };
    for (int g = 1; g <= 4; ++g) {
        svg += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - right) +
               "\" y1=\"" + std::to_string(y(g)) + "\" y2=\"" + std::to_string(y(g)) +
               "\" stroke=\"#e4e4e4\"/>";
        svg += svgText(left - 6, y(g) + 4, "end", persianDigits(std::to_string(g)));
    }
    svg += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - right) +
           "\" y1=\"" + std::to_string(y(0)) + "\" y2=\"" + std::to_string(y(0)) +
           "\" stroke=\"#888\"/><line x1=\"" + std::to_string(left) + "\" x2=\"" +
           std::to_string(left) + "\" y1=\"" + std::to_string(top) + "\" y2=\"" +
           std::to_string(y(0)) + "\" stroke=\"#888\"/>";
    svg += svgText(4, top + 4, "start", "نمره");
    if (!days.empty()) {
        // The first label starts at its point and the last one ends at its point, so neither runs
        // past the edge of the drawing.
        svg += svgText(x(0), y(0) + 13, means.size() > 1 ? "start" : "middle", days.front());
        if (days.size() > 1)
            svg += svgText(x(days.size() - 1), y(0) + 13, "end", days.back());
    }
    // Read right to left, the arrow points from the older cards at the left to the newer.
    svg += svgText((left + width - right) / 2, height - 4, "middle",
                   "کارنامه‌ها (" + persianDigits(std::to_string(means.size())) +
                       "، تازه‌تر → قدیمی‌تر)",
                   true);
    // Holds the drawn points only, so the line passes straight over a card without a mean, from
    // its neighbour before to its neighbour after. x still uses the card's own index, which keeps
    // the gap visible.
    std::string points;
    int drawn = 0;
    for (std::size_t i = 0; i < means.size(); ++i) {
        if (means[i] < 0)
            continue;  // no lesson of the subject done on this card
        ++drawn;
        const std::string at = std::to_string(x(i)) + "," + std::to_string(y(means[i]));
        points += (points.empty() ? "" : " ") + at;
        svg += "<circle cx=\"" + std::to_string(x(i)) + "\" cy=\"" + std::to_string(y(means[i])) +
               "\" r=\"3\" fill=\"#2a6fb0\"/>";
    }
    // One point makes no line; its circle alone shows it.
    if (drawn > 1)
        svg += "<polyline fill=\"none\" stroke=\"#2a6fb0\" stroke-width=\"2\" points=\"" + points +
               "\"/>";
    return svg + "</svg>";
}

}  // namespace

// The words run from the best grade down: 4 picks index 0 and 1 picks index 3. A value outside 1
// to 4 gives an empty string.
std::string gradeWord(int value) {
    static const char* words[] = {"خیلی خوب", "خوب", "قابل قبول", "نیازمند تلاش"};
    return value >= 1 && value <= 4 ? words[4 - value] : "";
}

// Works on single bytes and leaves UTF-8 text intact, since the bytes of a multi-byte character
// are all above the ASCII digits. Apply it to a number before it goes into markup, or digits in
// attributes would change too.
std::string persianDigits(const std::string& text) {
    static const char* digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string out;
    for (char c : text)
        out += c >= '0' && c <= '9' ? digits[c - '0'] : std::string(1, c);
    return out;
}

// between is inserted as markup, "<br>" in the card table and a space in the overview. The date is
// escaped because shownTime() hands back text it cannot read unchanged.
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

// Reads values[first] up to values[first + count - 1], which must exist. Ungraded lessons count in
// lessons but not in the mean: 4, 0, 3 gives done 2, lessons 3, mean 3.5. With nothing done the
// mean is 0, so callers test done before using it.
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

// The class's averages per subject, and its export.
std::string classSection(const std::string& className, const std::vector<SubjectAverage>& averages,
                         std::int64_t learners) {
    std::string html = "<section id=\"class-averages\"><h2>میانگین کلاس " +
                       isolated(className, TextKind::Name) + " <span class=\"done\">(" +
                       persianDigits(std::to_string(learners)) +
                       " دانش‌آموز)</span></h2><div class=\"scroll\"><table><tr>";
    for (const ReportGroup& group : reportGroups())
        html += "<th>" + htmlEscape(group.title) + "</th>";
    html += "</tr><tr>";
    // Headings and cells come from two separate loops, so averages must hold one entry per subject
    // in the order of reportGroups(). A subject for which no learner counts shows a dash, not 0.
    for (const SubjectAverage& a : averages)
        html += "<td>" + (a.learners ? oneDecimal(a.mean) : std::string("—")) +
                " <span class=\"done\">(" + persianDigits(std::to_string(a.learners)) + " از " +
                persianDigits(std::to_string(learners)) + ")</span></td>";
    return html + "</tr></table></div></section>\n";
}

// An empty class name means all learners, in both the address and the wording of the link.
std::string classExportLink(const std::string& className) {
    return "<p class=\"export\"><a id=\"class-export\" href=\"/teachers/class.csv" +
           (className.empty() ? std::string() : "?class=" + percentEncoded(className)) + "\">" +
           (className.empty()
                ? "خروجی CSV همهٔ دانش‌آموزان (برای "
                  "صفحه‌گسترده)"
                : "خروجی CSV این کلاس (برای صفحه‌گسترده)") +
           "</a></p>\n";
}

std::string overviewPage(const OverviewResult& result, const OverviewQuery& query,
                         const std::vector<SubjectAverage>* averages,
                         std::int64_t averagedLearners) {
    const bool roster = !result.classes.empty();
    // Four fixed columns, then one per subject. The code below relies on these positions: 1 and 2
    // are the roster columns, 3 is the time received, and subjects start at 4.
    std::vector<std::string> titles = {"شناسه", "نام", "کلاس", "دریافت (وقت ایران)"};
    for (const ReportGroup& group : reportGroups())
        titles.push_back(group.title);
    const auto shownColumn = [&](std::size_t column) {
        return roster || (column != 1 && column != 2);
    };

    std::string body =
        navigation() + "<main><h1>دانش‌آموزان (" +
        persianDigits(std::to_string(result.total)) + ")</h1>\n" +
        filterForm(result, query, titles) +
        (averages ? classSection(query.className, *averages, averagedLearners) : std::string()) +
        classExportLink(query.className) + "<table id=\"learners\"><thead><tr>";
    for (std::size_t column = 0; column < titles.size(); ++column) {
        if (!shownColumn(column))
            continue;
        const bool sorted = static_cast<int>(column) == query.sortColumn;
        // Clicking the column already sorted by flips its direction, and another column starts
        // ascending. The offset goes back to 0 because the old page holds other learners once the
        // order changes.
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
        // A learner without a card gets one cell in place of the time and all subjects. Its width
        // is all titles but the first three: with 5 subjects, 9 - 3 = 6 columns.
        if (!row.latest) {
            body += "<td data-label=\"" + titles[3] + "\" class=\"none\" colspan=\"" +
                    std::to_string(titles.size() - 3) +
                    "\">کارنامه‌ای نرسیده است.</td></tr>\n";
            continue;
        }
        body += "<td data-label=\"" + titles[3] + "\">" + shownTimeText(row.latest->received, " ") +
                "</td>";
        const std::vector<int> values = valuesOf(*row.latest);
        // first walks the flat list of values and column walks the titles; both must move once per
        // subject, or grades end up under the wrong heading.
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
    // Rounds up: 120 learners at 50 a page give 169 / 50 = 3 pages. With no learners it is 0, and
    // pager() then returns nothing. The limit must be above 0.
    const std::int64_t pages = (result.total + query.limit - 1) / query.limit;
    const std::int64_t current = query.offset / query.limit + 1;
    PagerLinks links;
    links.action = "/teachers";
    // Captures the query by reference, which holds because pager() calls it before this function
    // returns.
    links.page = [&](std::int64_t n) {
        OverviewQuery at = query;
        at.offset = (n - 1) * query.limit;
        return overviewLink(at);
    };
    links.fields = {{"sort", overviewSortKeys()[static_cast<std::size_t>(query.sortColumn)]}};
    if (query.descending)
        links.fields.push_back({"order", "desc"});
    if (!query.className.empty())
        links.fields.push_back({"class", query.className});
    if (!query.search.empty())
        links.fields.push_back({"q", query.search});
    body += pager(current, pages, links, "قبلی", "بعدی");
    return page("کارنامه‌های دانش‌آموزان", body + "</main>\n");
}

// The page number is not called page here, because that would hide the page() function called
// below.
std::string learnerPage(const std::string& learnerId, const HistoryResult& history,
                        std::int64_t pageNumber) {
    const RosterEntry& learner = history.learner;
    std::string body = navigation() + "<main class=\"learner\"><h1>کارنامه‌های " +
                       isolated(learnerId, TextKind::Id, " id=\"learner\"") + " (" +
                       persianDigits(std::to_string(history.total)) + ")</h1>\n";
    if (!learner.name.empty())
        body += "<p class=\"who\"><span id=\"name\">" + isolated(learner.name, TextKind::Name) +
                "</span>، کلاس " + isolated(learner.className, TextKind::Name) + "</p>\n";
    // Asked for without markup, since page() escapes the title itself.
    const std::string title = shownText(learnerId, TextKind::Id, false);
    // Must come before the rest: values.back() below needs at least one card.
    if (history.cards.empty())
        return page(title, body + "<p>کارنامه‌ای نرسیده است.</p></main>\n");
    const std::int64_t pages = (history.total + kCardsPerPage - 1) / kCardsPerPage;
    const std::string link = "/teachers/learner?id=" + percentEncoded(learnerId) + "&amp;page=";
    PagerLinks links;
    links.action = "/teachers/learner";
    links.page = [&](std::int64_t n) { return link + std::to_string(n); };
    links.fields = {{"id", learnerId}};
    const std::string pagerHtml = pager(pageNumber, pages, links, "جدیدتر", "قدیمی‌تر");
    body += pagerHtml;
    // The note appears only in print, and only when some cards of this page are left off the
    // sheet.
    if (history.cards.size() > kPrintedCards)
        body += "<p class=\"printed\">" + persianDigits(std::to_string(kPrintedCards)) +
                " کارنامهٔ تازه‌ترِ این صفحه</p>\n";
    std::vector<std::vector<int>> values;
    std::vector<std::string> days;
    for (const StoredCard& card : history.cards) {
        values.push_back(valuesOf(card));
        days.push_back(shortDay(card.received));
    }
    const std::size_t cards = history.cards.size();
    // Columns newest first, so the newest card stands beside the lessons, in view at once.
    auto older = [&](std::size_t card) { return card + kPrintedCards < cards; };
    std::size_t first = 0;
    for (const ReportGroup& group : reportGroups()) {
        const std::size_t count = group.valueNames.size();
        std::vector<double> means;
        for (const auto& v : values) {
            const SubjectResult result = subjectResult(v, first, count);
            // -1 marks a card with nothing done, which chart() skips; the mean of 0 would be drawn
            // as a point on the bottom axis.
            means.push_back(result.done ? result.mean : -1);
        }
        body += "<section class=\"subject\"><h2>" + htmlEscape(group.title) +
                " <span class=\"latest\">" +
                subjectText(subjectResult(values.back(), first, count)) + "</span></h2>" +
                chart(means, days, group.title) + "\n<div class=\"scroll\"><table><tr><th>درس</th>";
        // Counts down from the newest card. The test comes before the decrement, so the unsigned
        // index stops after 0 without wrapping into the body. The grade rows below must run the
        // same way to stay under their headings.
        for (std::size_t card = cards; card-- > 0;)
            body += std::string(older(card) ? "<th class=\"older\">" : "<th>") +
                    shownTimeText(history.cards[card].received, "<br>") + "</th>";
        body += "</tr>\n";
        for (std::size_t row = 0; row < count; ++row) {
            body += "<tr><th>" + persianDigits(lessonOf(group.valueNames[row])) + "</th>";
            for (std::size_t card = cards; card-- > 0;)
                body += gradeCell(values[card][first + row], older(card));
            body += "</tr>\n";
        }
        body += "</table></div></section>\n";
        first += count;
    }
    return page(title, body + "</main>\n");
}

std::string csvField(const std::string& text) {
    // The quote mark goes in before the quoting test, so it ends up inside the cell: =A1,2 becomes
    // "'=A1,2". A text such as -5 gets the mark as well. Quotes within a quoted cell are doubled.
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

// The five fixed names and the value names after them must match the order in which csvLine()
// writes its cells.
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
    // A list that cannot be read is written as zeros by way of valuesOf(), so the line keeps its
    // value columns. The numbers skip csvField(), as they hold nothing that needs quoting.
    for (int v : valuesOf(card))
        line += "," + std::to_string(v);
    return line + "\r\n";
}

}  // namespace miraty::reportserver
