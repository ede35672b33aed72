#include "teachers_page.h"

#include <cstdio>
#include <ctime>

#include "devserver/report_card.h"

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
    ".g4{background:#c8e6c9}.g3{background:#e6f2c2}.g2{background:#fff1c1}.g1{background:#f8d3c9}"
    ".g0{color:#999}nav{margin-bottom:1em}nav a,nav button{margin-left:1em}"
    ".subject{display:inline-block;vertical-align:top;margin:0 0 1em 2em}"
    "svg{background:#fff;border:1px solid #ccc}form.login{max-width:20em}"
    "input{font-size:1em;padding:4px}";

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

double mean(const std::vector<int>& values, std::size_t first, std::size_t count) {
    int sum = 0;
    for (std::size_t i = first; i < first + count; ++i)
        sum += values[i];
    return count ? static_cast<double>(sum) / static_cast<double>(count) : 0;
}

std::string oneDecimal(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = persianDigits(text);
    const std::size_t dot = out.find('.');
    return dot == std::string::npos ? out : out.replace(dot, 1, "٫");
}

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

std::string gradeCell(int value) {
    const std::string word = value > 0 ? gradeWord(value) : "—";
    return "<td class=\"g" + std::to_string(value) + "\">" + word + "</td>";
}

// A small line chart of the subject's mean on each card, oldest at the right as the table
// reads; the grid lines stand at the four grades.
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
    for (std::size_t i = 0; i < means.size(); ++i) {
        const double step = means.size() > 1 ? (width - 2.0 * pad) / (means.size() - 1) : 0;
        const int x = static_cast<int>(width - pad - step * static_cast<double>(i));
        const std::string at =
            std::to_string(x) + "," + std::to_string(static_cast<int>(y(means[i])));
        points += (i ? " " : "") + at;
        svg += "<circle cx=\"" + std::to_string(x) + "\" cy=\"" +
               std::to_string(static_cast<int>(y(means[i]))) + "\" r=\"3\" fill=\"#2a6fb0\"/>";
    }
    if (means.size() > 1)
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

std::string overviewPage(const std::vector<StoredCard>& latest) {
    std::string body =
        navigation() + "<h1>آخرین کارنامهٔ هر دانش‌آموز (" +
        persianDigits(std::to_string(latest.size())) + ")</h1>\n" +
        "<table id=\"learners\"><tr><th>دانش‌آموز</th><th>دریافت (وقت "
        "ایران)</th>";
    for (const ReportGroup& group : reportGroups())
        body += "<th>" + htmlEscape(group.title) + "</th>";
    body += "</tr>\n";
    for (const StoredCard& card : latest) {
        const std::vector<int> values = valuesOf(card);
        body += "<tr><td><a class=\"learner\" href=\"/teachers/learner?id=" +
                percentEncoded(card.learnerId) + "\">" + htmlEscape(card.learnerId) +
                "</a></td><td>" + shownTimeText(card.received, " ") + "</td>";
        std::size_t first = 0;
        for (const ReportGroup& group : reportGroups()) {
            body += "<td>" + oneDecimal(mean(values, first, group.valueNames.size())) + "</td>";
            first += group.valueNames.size();
        }
        body += "</tr>\n";
    }
    return page("کارنامه‌های دانش‌آموزان", body + "</table>\n");
}

std::string learnerPage(const std::string& learnerId, const std::vector<StoredCard>& history) {
    std::string body = navigation() + "<h1>کارنامه‌های <span id=\"learner\">" +
                       htmlEscape(learnerId) + "</span> (" +
                       persianDigits(std::to_string(history.size())) + ")</h1>\n";
    if (history.empty())
        return page(learnerId, body + "<p>کارنامه‌ای نرسیده است.</p>\n");
    std::vector<std::vector<int>> values;
    for (const StoredCard& card : history)
        values.push_back(valuesOf(card));
    std::size_t first = 0;
    for (const ReportGroup& group : reportGroups()) {
        const std::size_t count = group.valueNames.size();
        std::vector<double> means;
        for (const auto& v : values)
            means.push_back(mean(v, first, count));
        body += "<section class=\"subject\"><h2>" + htmlEscape(group.title) + "</h2>" +
                chart(means, group.title) + "\n<table><tr><th>درس</th>";
        for (const StoredCard& card : history)
            body += "<th>" + shownTimeText(card.received, "<br>") + "</th>";
        body += "</tr>\n";
        for (std::size_t row = 0; row < count; ++row) {
            body += "<tr><th>" + persianDigits(lessonOf(group.valueNames[row])) + "</th>";
            for (const auto& v : values)
                body += gradeCell(v[first + row]);
            body += "</tr>\n";
        }
        body += "</table></section>\n";
        first += count;
    }
    return page(learnerId, body);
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
