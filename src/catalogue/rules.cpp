/*
 * Forms the ids, button names, labels and paths of catalogue rows from a subject, a lesson number
 * and an item number. The subject is made first, since lesson rows, pages and items take their
 * prefixes, planet or folder from it. A page comes before its items, which read the lesson number
 * back from it. No state is kept between calls, so the same arguments give the same names.
 */
#include "catalogue/rules.h"

#include <string>
#include <string_view>

namespace miraty::catalogue::rules {
namespace {

const char* kindTag(ItemKind kind) {
    switch (kind) {
        case ItemKind::Exercise:
            return "_i";
        case ItemKind::Test:
            return "_az";
        default:
            return "_a";
    }
}

// Both overloads stand before joined, whose calls with an int would not find one declared later. A
// char would be promoted to int and come out as its code in decimal, so pass single characters as
// text.
void append(std::string& to, std::string_view text) {
    to += text;
}
void append(std::string& to, int number) {
    to += std::to_string(number);
}

// The parts one after another, numbers in decimal. (Built by appending: GCC 12 misreads
// "literal" + std::string as an overlapping copy.)
template <typename... Parts>
std::string joined(const Parts&... parts) {
    std::string text;
    (append(text, parts), ...);
    return text;
}

}  // namespace

Subject makeSubject(const SubjectDefinition& def) {
    Subject s;
    s.planet = def.planet;
    s.name = def.name;
    s.persianName = def.persianName;
    s.hubLabel = "PLANET" + std::to_string(def.planet);
    s.statePrefix = def.statePrefix;
    s.itemPrefix = def.itemPrefix;
    s.idListName = std::string(def.statePrefix) + "id";
    s.folder = def.folder;
    s.bookDigit = def.bookDigit;
    s.reportPage = def.reportPage;
    return s;
}

// The digits are joined as text: book 1 gives 512 for lesson 2 and 5112 for lesson 12. Ids stay
// distinct only while the book number is a single digit, as book 11, lesson 2 would also give
// 5112.
int lessonId(int bookDigit, int lesson) {
    return std::stoi(joined("5", bookDigit, lesson));
}

std::string pageLabel(int planet, int lesson) {
    return joined("p", planet, "_", lesson);
}

std::string hubButton(const Subject& s, int lesson) {
    return s.itemPrefix + "_f" + std::to_string(lesson);
}

std::string lessonFolder(const Subject& s, int lesson) {
    return s.folder + "/f" + std::to_string(lesson);
}

namespace {

// What every hub row of a lesson has, whatever its pack holds.
Lesson hubRow(const Subject& s, int lesson, const std::string& handlerPrefix) {
    Lesson row;
    row.id = lessonId(s.bookDigit, lesson);
    row.number = lesson;
    row.planet = s.planet;
    row.hubButton = hubButton(s, lesson);
    row.pageLabel = pageLabel(s.planet, lesson);
    row.downloadHandler = handlerPrefix + std::to_string(lesson) + "_download";
    return row;
}

}  // namespace

Lesson folderLesson(const Subject& s, int lesson, const std::string& handlerPrefix) {
    const std::string pack = joined("f", lesson, ".zip");
    Lesson row = hubRow(s, lesson, handlerPrefix);
    row.packPath = kPackRoot + s.folder + "/" + pack;
    row.subjectFolder = s.folder;
    row.packName = pack;
    row.checkPath = lessonFolder(s, lesson);
    row.checkIsFile = false;
    return row;
}

Lesson movieLesson(const Subject& s, int lesson, const std::string& subjectFolder,
                   const std::string& movieName, const std::string& handlerPrefix,
                   const std::string& ext) {
    // ext is joined on with no separator, so it has to bring its own dot.
    const std::string movie = movieName + ext;
    Lesson row = hubRow(s, lesson, handlerPrefix);
    row.packPath = kPackRoot + subjectFolder + "/" + movie + ".zip";
    row.subjectFolder = subjectFolder;
    row.packName = movie + ".zip";
    row.checkPath = subjectFolder + "/" + movie;
    row.checkIsFile = true;
    return row;
}

Page newPage(const Subject& s, int lesson) {
    Page page;
    page.label = pageLabel(s.planet, lesson);
    page.planet = s.planet;
    page.lesson = lesson;
    return page;
}

// With item prefix "o" and folder "olum", exercise 3 of lesson 2 gets the button and test id
// o_f2_i3, the movie olum/f2/o_f2_i3 and the star display o_f2_s3. A test gets a test id but no
// star display.
PageItem ruleItem(const Subject& s, int lesson, int k, const ItemRule& rule) {
    const std::string stem = hubButton(s, lesson);
    PageItem item;
    item.button = stem + kindTag(rule.kind) + std::to_string(k);
    item.kind = rule.kind;
    item.moviePath = (rule.inLessonFolder ? lessonFolder(s, lesson) : s.folder) + "/" + item.button;
    if (rule.kind == ItemKind::Exercise || rule.kind == ItemKind::Test)
        item.testId = item.button;
    if (rule.kind == ItemKind::Exercise)
        item.starDisplay = stem + "_s" + std::to_string(k);
    item.seekBar = rule.seekBar;
    item.position = rule.position;
    return item;
}

// Both ends are included, and a last below first adds nothing: science lesson 1 has no tests and
// asks for 1 to 0.
void addItems(Page& page, const Subject& s, int first, int last, const ItemRule& rule) {
    for (int k = first; k <= last; ++k)
        page.items.push_back(ruleItem(s, page.lesson, k, rule));
}

}  // namespace miraty::catalogue::rules
