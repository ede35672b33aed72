/*
 * Answers a few fixed paths with complete HTML pages from a constant table. infoPage finds the
 * entry and render sets its title and body into a frame common to all pages. Nothing is cached:
 * the page text is built anew for each call.
 */
#include "info_pages.h"

#include <array>

namespace miraty::devserver {
namespace {

// The texts go into the page without HTML escaping, because body holds markup; a title containing
// < or & has to be written already escaped.
struct InfoPage {
    const char* path;
    const char* title;
    const char* body;
};

// Kept unwrapped: the formatter would cut the Persian sentences into single words.
// clang-format off
constexpr std::array<InfoPage, 4> kPages{{
    {"/panel/about", "درباره‌ی میراتی",
     "<p>میراتی همراه آموزشی دانش‌آموزان پایه‌ی پنجم دبستان است: درس‌ها را با فیلم‌های کوتاه می‌بینی، تمرین‌ها را انجام می‌دهی و برای هر تمرین ستاره می‌گیری.</p>"},
    {"/panel/help", "راهنما",
     "<ol>"
     "<li>روی سیاره‌ی درس دلخواهت بزن.</li>"
     "<li>برای هر درس یک بار بسته‌ی آن را بارگیری کن.</li>"
     "<li>فیلم‌ها را ببین و تمرین‌ها را انجام بده؛ هرچه زودتر، ستاره‌ی بیشتر.</li>"
     "<li>کارنامه‌ات را ببین و برای آموزگارت بفرست.</li>"
     "</ol>"},
    {"/panel/friend", "معرفی به دوستان",
     "<p>میراتی را به دوستان و هم‌کلاسی‌هایت معرفی کن تا با هم یاد بگیرید.</p>"},
    {"/panel/sokhan", "سخن ما",
     "<p>یادگیری شاد، حق هر کودک است. از همراهی شما سپاسگزاریم.</p>"},
}};
// clang-format on

std::string render(const InfoPage& page) {
    // The explicit std::string makes the first + a string concatenation, as two char pointers
    // cannot be added.
    return std::string(
               "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<title>") +
           page.title +
           "</title><style>body{font-family:sans-serif;margin:2em;line-height:1.8}</style>"
           "</head><body>\n<h1>" +
           page.title + "</h1>\n" + page.body + "\n</body></html>\n";
}

}  // namespace

std::optional<std::string> infoPage(const std::string& path) {
    // Compares whole paths by content, so "/panel/help/" with its trailing slash matches nothing.
    for (const InfoPage& page : kPages)
        if (path == page.path)
            return render(page);
    return std::nullopt;
}

}  // namespace miraty::devserver
