// Science (planet 5) and social studies (planet 7).
#include <array>

#include "catalogue/rules.h"

namespace miraty::catalogue::rules {
namespace {

// Exercises (N) and tests (M) of science lessons 1 to 12.
constexpr std::array<int, 12> kScienceExercises = {2, 3, 4, 4, 2, 3, 3, 3, 3, 3, 2, 2};
constexpr std::array<int, 12> kScienceTests = {0, 3, 0, 1, 1, 0, 1, 0, 0, 1, 2, 1};

// The science poems: single-movie packs of the science hub, lesson numbers 15 to 17, without
// a page; their hub buttons play the movie directly.
constexpr int kFirstPoem = 15;
constexpr int kPoems = 3;
constexpr const char* kPoemFolder = "olum/sher";

Lesson sciencePoem(const Subject& s, int k, const std::string& ext) {
    const int number = kFirstPoem + k - 1;
    const std::string movie = "sh_olum" + std::to_string(k);
    Lesson row = movieLesson(s, number, kPoemFolder, movie, "o_f", ext);
    row.hubButton = movie;
    row.pageLabel.clear();
    row.moviePath = std::string(kPoemFolder) + "/" + movie;
    return row;
}

}  // namespace

void addScience(Tables& t, const std::string& ext) {
    Subject s = makeSubject({5, "science", "علوم", "o_", "o", "olum", 1, "k_olum"});
    for (int l = 1; l <= 12; ++l) {
        s.lessons.push_back(folderLesson(s, l, "o_f"));
        Page page = newPage(s, l);
        addItems(page, s, 1, 1, {ItemKind::LessonMovie, true});
        addItems(page, s, 1, kScienceExercises[l - 1], {ItemKind::Exercise, false});
        addItems(page, s, 1, kScienceTests[l - 1], {ItemKind::Test, false});
        t.pages.push_back(std::move(page));
    }
    for (int k = 1; k <= kPoems; ++k)
        s.extras.push_back(sciencePoem(s, k, ext));
    t.subjects.push_back(std::move(s));
}

void addSocialStudies(Tables& t) {
    Subject s = makeSubject(
        {7, "social studies", "مطالعات اجتماعی", "mo_", "ej", "ejtemai", 2, "k_ejtemai"});
    for (int l = 1; l <= 22; ++l) {
        s.lessons.push_back(folderLesson(s, l, "mo_f"));
        Page page = newPage(s, l);
        addItems(page, s, 1, 1, {ItemKind::LessonMovie, false});
        addItems(page, s, 1, 1, {ItemKind::Exercise, false});
        t.pages.push_back(std::move(page));
    }
    t.subjects.push_back(std::move(s));
}

}  // namespace miraty::catalogue::rules
