/*
 * Turns a catalogue into a list of movies to build, each carrying the text of a small JavaScript
 * library with its titles and colours. plannedMovies walks the catalogue's pages first, then each
 * subject's lessons and extras, then adds the numbered movies and the teaser. All of them go into
 * one map keyed by path, where the first entry for a path wins. Nothing is random: what varies
 * comes from the catalogue, the movie number or a hash of the button text, so the same catalogue
 * gives the same data.
 */
#include "movie_plan.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "common/script_text.h"

namespace miraty::movies {

namespace {

using tools::persianDigits;
using tools::quoted;

// Time bands of the sample exercises: four stars under 15 s, three under 30 s, two under 60 s.
const char* kBands = "[0, 15, 15, 30, 30, 60, 60, 600]";

// 32-bit FNV-1a; unsigned overflow simply wraps. Reading unsigned char keeps UTF-8 bytes above 127
// from being sign-extended. Changing the hash changes the star counts and choice orders of the
// exercises.
std::uint32_t fnv(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

struct Palette {
    const char* top;
    const char* bottom;
    const char* accent;
};

const Palette kPalettes[] = {
    {"#2b4d9c", "#101d45", "#f2994a"}, {"#2e7d6b", "#0f3a31", "#ffd54a"},
    {"#7b3fa0", "#2d1240", "#56ccf2"}, {"#b0483a", "#4a1710", "#ffe08a"},
    {"#1f6fa8", "#0b2d47", "#9be15d"}, {"#8a5a1f", "#3a240a", "#7fd4ff"},
    {"#3d8f3a", "#143b12", "#ff8ab3"}, {"#5a4fcf", "#1f1a5c", "#ffc61a"},
};

std::string paletteLines(int planet) {
    // Planet 1 takes row 0, 8 takes row 7 and 9 wraps to row 0. Adding 7 rather than subtracting 1
    // keeps planet 0 in range, at row 7; a planet below -7 would give a negative index.
    const Palette& p = kPalettes[(planet + 7) % 8];
    return std::string("var colorTop = ") + quoted(p.top) +
           ";\nvar colorBottom = " + quoted(p.bottom) + ";\nvar accent = " + quoted(p.accent) +
           ";\n";
}

const char* kindWords(catalogue::ItemKind kind) {
    switch (kind) {
        case catalogue::ItemKind::LessonMovie:
            return "فیلم آموزشی";
        case catalogue::ItemKind::Exercise:
            return "تمرین";
        case catalogue::ItemKind::Test:
            return "آزمون";
        case catalogue::ItemKind::PrayerMovie:
            return "آموزش نماز";
    }
    return "";
}

std::string lessonData(const catalogue::Subject& subject, int lesson, const std::string& item,
                       const std::string& kindText) {
    std::string data = ".pragma library\n" + paletteLines(subject.planet);
    data += "var subject = " + quoted(subject.persianName) + ";\n";
    data += "var lesson = " + quoted("درس " + persianDigits(lesson)) + ";\n";
    data += "var item = " + quoted(kindText + " — " + item) + ";\n";
    return data;
}

std::string exerciseData(const catalogue::Subject& subject, int lesson, const std::string& item,
                         const std::string& kindText) {
    const std::uint32_t h = fnv(item);
    const int count = 2 + static_cast<int>(h % 4);  // 2..5 stars
    // With 2 to 5 stars the choices stay within 1 to 6. The rotation uses h / 4, the part that h %
    // 4 left over, so the count alone does not fix where the right answer stands. For h = 6 the
    // count is 4, and 3, 4, 5 rotates by 1 to 4, 5, 3.
    std::vector<int> choices = {count - 1, count, count + 1};
    std::rotate(choices.begin(), choices.begin() + (h / 4) % 3, choices.end());
    std::string data = ".pragma library\n" + paletteLines(subject.planet);
    data += "var title = " +
            quoted(subject.persianName + " — درس " + persianDigits(lesson) + " — " + kindText +
                   " " + item) +
            ";\n";
    data += "var question = " + quoted("چند ستاره می‌بینی؟") + ";\n";
    data += "var count = " + std::to_string(count) + ";\n";
    data += "var choices = [" + std::to_string(choices[0]) + ", " + std::to_string(choices[1]) +
            ", " + std::to_string(choices[2]) + "];\n";
    data += "var digits = [";
    for (int d = 0; d <= 9; ++d)
        data += (d ? ", " : "") + quoted(persianDigits(d));
    data += "];\n";
    data += "var right = " + quoted("آفرین! درست است.") + ";\n";
    data += "var tryAgain = " + quoted("دوباره بشمار!") + ";\n";
    data += std::string("var bands = ") + kBands + ";\n";
    return data;
}

// n must be at least 1, as n - 1 picks the word. n = 7 gives word index 1, palette row 6 and 8 + 3
// * 2 = 14 rays. Words repeat every 5 and palettes every 8, so no two of the 19 movies share both.
std::string encouragementData(int n) {
    static const char* words[] = {"آفرین!", "عالی!", "بارک‌الله!", "احسنت!", "چه خوب!"};
    std::string data = ".pragma library\n" + paletteLines(n);
    data += "var words = " + quoted(words[(n - 1) % 5]) + ";\n";
    data += "var rays = " + std::to_string(8 + (n % 4) * 2) + ";\n";
    return data;
}

std::string teaserData() {
    std::string data = ".pragma library\n";
    data += "var title = " + quoted("میراتی") + ";\n";
    data += "var planetColors = [";
    for (int i = 0; i < 8; ++i)
        data += (i ? ", " : "") + quoted(kPalettes[i].accent);
    return data + "];\n";
}

}  // namespace

const char* templateFolder(Template kind) {
    switch (kind) {
        case Template::Lesson:
            return "lesson";
        case Template::Exercise:
            return "exercise";
        case Template::Encouragement:
            return "encouragement";
        case Template::Teaser:
            return "teaser";
    }
    return "";
}

// Lesson and Teaser fall to the default. Each name must be one that sampleSound knows, since it
// answers others with an empty string.
std::vector<std::string> templateSounds(Template kind) {
    switch (kind) {
        case Template::Exercise:
            return {"tune.wav", "right.wav", "wrong.wav"};
        case Template::Encouragement:
            return {"cheer.wav"};
        default:
            return {"tune.wav"};
    }
}

std::vector<PlannedMovie> plannedMovies(const catalogue::Catalogue& cat) {
    const std::string& ext = cat.movieExtension();
    std::map<std::string, PlannedMovie> byPath;
    for (const catalogue::Page& page : cat.pages()) {
        const catalogue::Subject* subject = cat.subjectByPlanet(page.planet);
        if (!subject)
            continue;
        for (const catalogue::PageItem& item : page.items) {
            const bool scored = item.kind == catalogue::ItemKind::Exercise ||
                                item.kind == catalogue::ItemKind::Test;
            const std::string path = item.moviePath + ext;
            const std::string words = kindWords(item.kind);
            // emplace leaves an existing entry alone, so a later item with the same path is
            // dropped even if its kind or text differs.
            byPath.emplace(
                path, PlannedMovie{path, scored ? Template::Exercise : Template::Lesson,
                                   scored ? exerciseData(*subject, page.lesson, item.button, words)
                                          : lessonData(*subject, page.lesson, item.button, words)});
        }
    }
    // Single-movie lessons (poems, storyteller, the science poems) by their stored file.
    for (const catalogue::Subject& subject : cat.subjects()) {
        for (const auto* list : {&subject.lessons, &subject.extras}) {
            for (const catalogue::Lesson& lesson : *list) {
                if (!lesson.checkIsFile)
                    continue;
                // Unlike moviePath above, checkPath is used without adding ext, and the title
                // relies on it ending that way: "a/b.mmv" gives the name "b.mmv" and the title
                // "b". Without a slash, npos + 1 wraps to 0 and the whole path is the name.
                const std::string& path = lesson.checkPath;
                const std::string name = path.substr(path.rfind('/') + 1);
                byPath.emplace(
                    path, PlannedMovie{path, Template::Lesson,
                                       lessonData(subject, lesson.number,
                                                  name.substr(0, name.size() - ext.size()),
                                                  kindWords(catalogue::ItemKind::LessonMovie))});
            }
        }
    }
    for (int n = 1; n <= 19; ++n) {
        const std::string path = "tashvigh/t" + std::to_string(n) + ext;
        byPath.emplace(path, PlannedMovie{path, Template::Encouragement, encouragementData(n)});
    }
    const std::string teaser = "tizer/tizer1" + ext;
    byPath.emplace(teaser, PlannedMovie{teaser, Template::Teaser, teaserData()});

    std::vector<PlannedMovie> out;
    out.reserve(byPath.size());
    // The map iterates in key order, which is what sorts the result; its movies can be moved out
    // because it is discarded next.
    for (auto& [path, movie] : byPath)
        out.push_back(std::move(movie));
    return out;
}

}  // namespace miraty::movies
