// Mathematics (planet 6): the only pages with more than one position.
#include <array>
#include <vector>

#include "catalogue/rules.h"

namespace miraty::catalogue::rules {
namespace {

// One row of kLessons, where lesson l is at index l - 1.
struct MathLesson {
    int movies;     // nA, all on position 1
    int exercises;  // nI
    // First exercise of each position after the first.
    std::vector<int> positionStarts;
    // Copied to the page as it is, so the positions written in the table must agree with
    // positionStarts.
    std::vector<NavButton> nav;
};

// Lessons 1 to 7. Next and previous buttons with their press operations, by position.
const std::array<MathLesson, 7> kLessons = {{
    {5, 13, {9}, {{"bnext", "fl_r1", true, 1}, {"bback", "f2_r1", false, 2}}},
    {5, 17, {9}, {{"bnext1", "f2next1_r2", true, 1}, {"bback1", "f2back1_r2", false, 2}}},
    {4, 14, {7}, {{"bnext2", "f3next3_r1", true, 1}, {"bback2", "f3_r1", false, 2}}},
    {4, 11, {7}, {{"bnext3", "f3next30_r1", true, 1}, {"bback20", "f20_r1", false, 2}}},
    {4,
     21,
     {9, 19},
     {{"bnext4", "f4next_r1", true, 1},
      {"bnextt4", "f4nextt_r1", true, 2},
      {"bback4", "f4back_r1", false, 2},
      {"bbackk4", "f4backk_r1", false, 3}}},
    {8, 16, {5}, {{"bnext5", "f5_r1", true, 1}, {"bback5", "f5back5_r1", false, 2}}},
    {4, 10, {}, {}},
}};

// Counts the starts at or below the exercise. With starts {9, 19}, exercise 8 is on position 1, 9
// on position 2 and 19 on position 3; without starts everything is on position 1.
int positionOf(const MathLesson& m, int exercise) {
    int position = 1;
    for (int start : m.positionStarts) {
        if (exercise >= start)
            ++position;
    }
    return position;
}

}  // namespace

void addMathematics(Tables& t) {
    Subject s = makeSubject({6, "mathematics", "ریاضی", "ri_", "r", "Riazi", 4, "k_riazi"});
    for (int l = 1; l <= static_cast<int>(kLessons.size()); ++l) {
        const MathLesson& m = kLessons[l - 1];
        s.lessons.push_back(folderLesson(s, l, "ri_f"));
        Page page = newPage(s, l);
        // Each start opens one more position after the first, so {9, 19} makes three.
        page.positions = 1 + static_cast<int>(m.positionStarts.size());
        addItems(page, s, 1, m.movies, {ItemKind::LessonMovie, true});
        for (int k = 1; k <= m.exercises; ++k) {
            // Exercises are added one at a time because each needs its own position; they follow
            // the movies in the page's item order.
            page.items.push_back(ruleItem(s, l, k, {ItemKind::Exercise, false, positionOf(m, k)}));
        }
        page.navButtons = m.nav;
        t.pages.push_back(std::move(page));
    }
    // s is moved only after the loop, which uses it to build each lesson, page and item.
    t.subjects.push_back(std::move(s));
}

}  // namespace miraty::catalogue::rules
