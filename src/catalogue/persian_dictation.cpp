// Persian (planet 2) and dictation (planet 4): fifteen lessons each, without lessons 7 and 12.
#include <array>
#include <map>

#include "catalogue/rules.h"

namespace miraty::catalogue::rules {
namespace {

constexpr std::array<int, 15> kLessons = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 17};

// Lesson movies of a Persian page: two, except on these pages.
int persianMovies(int lesson) {
    static const std::map<int, int> kOther = {{11, 4}, {16, 3}};
    const auto it = kOther.find(lesson);
    return it == kOther.end() ? 2 : it->second;
}

// Dictation pages without a lesson movie.
bool dictationHasMovie(int lesson) {
    return lesson != 2 && lesson != 5 && lesson != 17;
}

}  // namespace

void addPersian(Tables& t) {
    Subject s = makeSubject({2, "Persian", "فارسی", "fa_", "ns", "farsi", 3, "k_farsi"});
    for (int l : kLessons) {
        s.lessons.push_back(folderLesson(s, l, "f_f"));
        Page page = newPage(s, l);
        addItems(page, s, 1, persianMovies(l), {ItemKind::LessonMovie, true});
        addItems(page, s, 1, 1, {ItemKind::Exercise, false});
        t.pages.push_back(std::move(page));
    }
    t.subjects.push_back(std::move(s));
}

void addDictation(Tables& t) {
    Subject s = makeSubject({4, "dictation", "املا", "di_", "d", "dikte", 5, "k_dikte"});
    for (int l : kLessons) {
        s.lessons.push_back(folderLesson(s, l, "d_f"));
        Page page = newPage(s, l);
        if (dictationHasMovie(l))
            addItems(page, s, 1, 1, {ItemKind::LessonMovie, false});
        addItems(page, s, 1, 2, {ItemKind::Exercise, false});
        t.pages.push_back(std::move(page));
    }
    t.subjects.push_back(std::move(s));
}

}  // namespace miraty::catalogue::rules
