// The three subjects without scored items: Quran, poems and tales, storyteller.
#include <array>

#include "catalogue/rules.h"

namespace miraty::catalogue::rules {
namespace {

// Lesson movies per Quran page, lessons 1 to 12.
constexpr std::array<int, 12> kQuranMovies = {2, 3, 3, 2, 3, 3, 2, 3, 3, 3, 2, 3};

// The prayer movies of the first Quran page; they lie in the lesson-1 folder.
constexpr std::array<const char*, 5> kPrayerMovies = {"namaz_s_a1", "namaz_s_a2", "namaz_z_a1",
                                                      "namaz_a_a1", "namaz_a_a2"};

// Quran movies open with the seek bar from the third on; the second movie of lesson 1 too.
bool quranSeekBar(int lesson, int k) {
    return k >= 3 || (lesson == 1 && k == 2);
}

// One lesson movie per page, fetched as a single-movie pack into the subject folder.
void addSingleMovieSubject(Tables& t, Subject s, int lessons, const std::string& handlerPrefix,
                           bool seekBar, const std::string& ext) {
    for (int l = 1; l <= lessons; ++l) {
        const std::string movie = hubButton(s, l) + "_a1";
        s.lessons.push_back(movieLesson(s, l, s.folder, movie, handlerPrefix, ext));
        Page page = newPage(s, l);
        addItems(page, s, 1, 1, {ItemKind::LessonMovie, seekBar, 1, false});
        t.pages.push_back(std::move(page));
    }
    t.subjects.push_back(std::move(s));
}

}  // namespace

void addQuran(Tables& t) {
    Subject s = makeSubject({1, "Quran", "قرآن", "qu_", "q", "qoran", 6, ""});
    for (int l = 1; l <= 12; ++l) {
        s.lessons.push_back(folderLesson(s, l, "q_f"));
        Page page = newPage(s, l);
        for (int k = 1; k <= kQuranMovies[l - 1]; ++k) {
            page.items.push_back(ruleItem(s, l, k, {ItemKind::LessonMovie, quranSeekBar(l, k)}));
        }
        if (l == 1) {
            for (const char* name : kPrayerMovies) {
                PageItem prayer;
                prayer.button = name;
                prayer.kind = ItemKind::PrayerMovie;
                prayer.moviePath = lessonFolder(s, 1) + "/" + name;
                prayer.seekBar = true;
                page.items.push_back(std::move(prayer));
            }
        }
        t.pages.push_back(std::move(page));
    }
    t.subjects.push_back(std::move(s));
}

void addPoems(Tables& t, const std::string& ext) {
    addSingleMovieSubject(
        t, makeSubject({3, "poems and tales", "شعر و قصه", "sh_", "sh", "sher", 7, ""}), 14, "s_f",
        true, ext);
}

void addStoryteller(Tables& t, const std::string& ext) {
    addSingleMovieSubject(
        t, makeSubject({8, "storyteller", "قصه\u200cگو", "gh_", "lf", "littlefox", 8, ""}), 10,
        "g_f", false, ext);
}

}  // namespace miraty::catalogue::rules
