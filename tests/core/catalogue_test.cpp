// The curriculum rows: every lookup other subsystems rely on, with the exceptions to the rules.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "catalogue/catalogue.h"

namespace miraty::catalogue {
namespace {

// Built on the first call and kept until the program ends, so tests that call this read the same
// instance. That matters because many checks compare addresses: two lookups agree when they return
// the same Subject, Lesson or PageItem object, which could not hold across separately built
// catalogues.
const Catalogue& cat() {
    static const Catalogue c(".mmv");
    return c;
}

int countKind(const Page& page, ItemKind kind) {
    int n = 0;
    for (const PageItem& item : page.items)
        n += item.kind == kind ? 1 : 0;
    return n;
}

// Reaches each subject by four keys (hub label, planet number, state prefix, page prefix) and
// requires the same object from each. It then walks from a subject's lessons to their pages and
// back, so a page filed under the wrong planet fails here.
TEST(Catalogue, SubjectsPagesAndHubLists) {
    struct Row {
        int planet;
        const char* hub;
        const char* statePrefix;
        const char* idList;
        const char* folder;
        int lessons;
        // Holds just the opening run of ids, enough to pin the order and the gaps: planet 2 goes
        // from 536 straight to 538 because it has no lesson 7.
        std::vector<int> firstIds;  // hub order, from the first lesson
    };
    const std::vector<Row> rows = {
        {1, "PLANET1", "qu_", "qu_id", "qoran", 12, {561, 562, 563}},
        {2, "PLANET2", "fa_", "fa_id", "farsi", 15, {531, 532, 533, 534, 535, 536, 538, 539, 5310}},
        {3, "PLANET3", "sh_", "sh_id", "sher", 14, {571, 572}},
        {4, "PLANET4", "di_", "di_id", "dikte", 15, {551, 552, 553, 554, 555, 556, 558, 559}},
        {5,
         "PLANET5",
         "o_",
         "o_id",
         "olum",
         12,
         {511, 512, 513, 514, 515, 516, 517, 518, 519, 5110}},
        {6, "PLANET6", "ri_", "ri_id", "Riazi", 7, {541, 542, 543, 544, 545, 546, 547}},
        {7, "PLANET7", "mo_", "mo_id", "ejtemai", 22, {521, 522}},
        {8, "PLANET8", "gh_", "gh_id", "littlefox", 10, {581, 582}},
    };
    int pages = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.hub);
        const Subject* s = cat().subjectByHubLabel(r.hub);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s, cat().subjectByPlanet(r.planet));
        EXPECT_EQ(s, cat().subjectByStatePrefix(r.statePrefix));
        // The bare prefix "p5" and, further down, a full label such as "p5_12" must both lead to
        // the subject, so the lookup has to accept either form.
        EXPECT_EQ(s, cat().subjectByPagePrefix("p" + std::to_string(r.planet)));
        EXPECT_EQ(s->idListName, r.idList);
        EXPECT_EQ(s->folder, r.folder);
        // Fatal on purpose: the loop below indexes lessons by the length of firstIds, which stays
        // in range only once the lesson count is known to match.
        ASSERT_EQ(static_cast<int>(s->lessons.size()), r.lessons);
        for (std::size_t i = 0; i < r.firstIds.size(); ++i)
            EXPECT_EQ(s->lessons[i].id, r.firstIds[i]);
        for (const Lesson& l : s->lessons) {
            const Page* page = cat().page(l.pageLabel);
            ASSERT_NE(page, nullptr) << l.pageLabel;
            EXPECT_EQ(page->planet, r.planet);
            EXPECT_EQ(cat().subjectByPagePrefix(l.pageLabel), s);
            ++pages;
        }
    }
    // The lesson counts in the table add up: 12 + 15 + 14 + 15 + 12 + 7 + 22 + 10 = 107. The next
    // check wants the same total from pages(), so a page that no lesson leads to would show up as
    // a surplus.
    EXPECT_EQ(pages, 107);
    EXPECT_EQ(cat().pages().size(), 107u);
    // The last regular lesson of planet 5 is number 12. Ids 5115 to 5117 belong to the same
    // subject but sit in extras, and must not leak into lessons.
    EXPECT_EQ(cat().subjectByPlanet(5)->lessons.back().id, 5112);
}

// Samples at least one lesson from each planet, because the strings can't be derived from one
// prefix: hub button "ns_f17" pairs with handler "f_f17_download", "sh_f10" with "s_f10_download"
// and "lf_f7" with "g_f7_download".
TEST(Catalogue, HubRows) {
    struct Row {
        int id;
        const char* hubButton;
        // Empty for 5116, a lesson that is downloaded from the hub but has no page of its own.
        const char* pageLabel;
        const char* packPath;
        const char* subjectFolder;
        const char* packName;
        // In these rows this is the subject folder plus the pack name without ".zip": "f1.zip"
        // gives "olum/f1", and "sh_f10_a1.mmv.zip" gives "sher/sh_f10_a1.mmv".
        const char* checkPath;
        // True where the pack holds a single movie, so checkPath ends in the movie extension;
        // false where checkPath names a lesson folder.
        bool checkIsFile;
        const char* handler;
    };
    const std::vector<Row> rows = {
        {511, "o_f1", "p5_1", "/kalvenor/miraty/olum/f1.zip", "olum", "f1.zip", "olum/f1", false,
         "o_f1_download"},
        {5110, "o_f10", "p5_10", "/kalvenor/miraty/olum/f10.zip", "olum", "f10.zip", "olum/f10",
         false, "o_f10_download"},
        {5116, "sh_olum2", "", "/kalvenor/miraty/olum/sher/sh_olum2.mmv.zip", "olum/sher",
         "sh_olum2.mmv.zip", "olum/sher/sh_olum2.mmv", true, "o_f16_download"},
        {5222, "ej_f22", "p7_22", "/kalvenor/miraty/ejtemai/f22.zip", "ejtemai", "f22.zip",
         "ejtemai/f22", false, "mo_f22_download"},
        {5317, "ns_f17", "p2_17", "/kalvenor/miraty/farsi/f17.zip", "farsi", "f17.zip", "farsi/f17",
         false, "f_f17_download"},
        {5513, "d_f13", "p4_13", "/kalvenor/miraty/dikte/f13.zip", "dikte", "f13.zip", "dikte/f13",
         false, "d_f13_download"},
        {544, "r_f4", "p6_4", "/kalvenor/miraty/Riazi/f4.zip", "Riazi", "f4.zip", "Riazi/f4", false,
         "ri_f4_download"},
        {5612, "q_f12", "p1_12", "/kalvenor/miraty/qoran/f12.zip", "qoran", "f12.zip", "qoran/f12",
         false, "q_f12_download"},
        {5710, "sh_f10", "p3_10", "/kalvenor/miraty/sher/sh_f10_a1.mmv.zip", "sher",
         "sh_f10_a1.mmv.zip", "sher/sh_f10_a1.mmv", true, "s_f10_download"},
        {587, "lf_f7", "p8_7", "/kalvenor/miraty/littlefox/lf_f7_a1.mmv.zip", "littlefox",
         "lf_f7_a1.mmv.zip", "littlefox/lf_f7_a1.mmv", true, "g_f7_download"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const Lesson* l = cat().lessonById(r.id);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(cat().lessonByHubButton(r.hubButton), l);
        EXPECT_EQ(l->hubButton, r.hubButton);
        EXPECT_EQ(l->pageLabel, r.pageLabel);
        EXPECT_EQ(l->packPath, r.packPath);
        EXPECT_EQ(l->subjectFolder, r.subjectFolder);
        EXPECT_EQ(l->packName, r.packName);
        EXPECT_EQ(l->checkPath, r.checkPath);
        EXPECT_EQ(l->checkIsFile, r.checkIsFile);
        EXPECT_EQ(l->downloadHandler, r.handler);
        // Both markers are built from the numeric id, not from the hub button: lesson 5110 gives
        // "dl_5110" and "prog_5110".
        EXPECT_EQ(l->downloadMarker(), "dl_" + std::to_string(r.id));
        EXPECT_EQ(l->progressMarker(), "prog_" + std::to_string(r.id));
    }
    const Subject* science = cat().subjectByPlanet(5);
    // Fatal, since extras[0] is read next. The extras are the lessons numbered 15 to 17, outside
    // the run of 1 to 12.
    ASSERT_EQ(science->extras.size(), 3u);
    EXPECT_EQ(science->extras[0].id, 5115);
    // Stored without an extension, unlike checkPath, which carries it for a single-movie lesson.
    EXPECT_EQ(science->extras[0].moviePath, "olum/sher/sh_olum1");
    EXPECT_EQ(cat().subjectByLessonId(5117), science);
    // The second digit of an id is the book digit, not the planet: 5222 has digit 2 yet belongs to
    // planet 7, while planet 2 uses digit 3.
    EXPECT_EQ(cat().subjectByLessonId(5222), cat().subjectByPlanet(7));
}

// A missing lesson must come back as null from each kind of lookup, not as a neighbouring lesson
// or an empty record.
TEST(Catalogue, LessonsThatDoNotExistFindNothing) {
    // Covers the gaps and the ends: lessons 7 and 12 of planets 2 and 4, numbers 13 and 14 between
    // the lessons and extras of planet 5, 5118 just past the extras, and the number after the last
    // lesson of the other planets.
    for (int id : {537, 5312, 557, 5512, 5113, 5114, 5118, 548, 5223, 5811, 5613, 5715, 0}) {
        EXPECT_EQ(cat().lessonById(id), nullptr) << id;
        EXPECT_EQ(cat().subjectByLessonId(id), nullptr) << id;
    }
    for (const auto& [planet, lesson] :
         std::vector<std::pair<int, int>>{{2, 7}, {2, 12}, {4, 7}, {4, 12}, {5, 13}, {6, 8}}) {
        EXPECT_EQ(cat().lesson(planet, lesson), nullptr) << planet << "_" << lesson;
        EXPECT_EQ(cat().page("p" + std::to_string(planet) + "_" + std::to_string(lesson)), nullptr);
    }
    // Mixes hub buttons, exercise buttons and a report value name, and puts each through both
    // lookups, so no trace of a skipped lesson may remain under either index.
    for (const char* button : {"ns_f7", "d_f12", "o_f13", "ns_f7_i1", "d_f12_i1", "k_d_f7"}) {
        EXPECT_EQ(cat().lessonByHubButton(button), nullptr) << button;
        EXPECT_EQ(cat().item(button), nullptr) << button;
    }
    EXPECT_EQ(cat().subjectByPagePrefix("p9"), nullptr);
    // Hub labels and page prefixes are separate key spaces: "PLANET5" is valid for
    // subjectByHubLabel but must find nothing here.
    EXPECT_EQ(cat().subjectByPagePrefix("PLANET5"), nullptr);
    EXPECT_EQ(cat().subjectByHubLabel("PLANET9"), nullptr);
}

// An id is the digit 5, then the one-digit book digit, then the lesson number without padding. Id
// 5110 therefore reads as 5, 1, 10: book digit 1, lesson 10. Ids vary in length, so comparing them
// by size says nothing about lesson order across subjects.
TEST(Catalogue, LessonIdsAreUniqueAndFollowTheDigits) {
    std::set<int> ids;
    for (const Subject& s : cat().subjects()) {
        // Points at the two lists instead of copying them, so the address check below sees the
        // catalogue's own Lesson objects.
        for (const auto* list : {&s.lessons, &s.extras}) {
            for (const Lesson& l : *list) {
                // insert reports false in second when the id is already there; the set spans all
                // subjects, so a clash between two subjects is caught too.
                EXPECT_TRUE(ids.insert(l.id).second) << l.id;
                EXPECT_EQ(std::to_string(l.id),
                          "5" + std::to_string(s.bookDigit) + std::to_string(l.number));
                // The lookup by planet and number has to cover the extras as well, for instance
                // planet 5 with number 15.
                EXPECT_EQ(cat().lesson(s.planet, l.number), &l);
            }
        }
    }
    EXPECT_NE(cat().lessonById(511), cat().lessonById(5110));
    EXPECT_EQ(cat().lessonById(5110)->number, 10);
}

TEST(Catalogue, MathematicsFolderIsCapitalised) {
    const Subject* maths = cat().subjectByPlanet(6);
    EXPECT_EQ(maths->folder, "Riazi");
    for (const Lesson& l : maths->lessons) {
        // rfind with start position 0 can match only at the very beginning, which makes this a
        // "starts with" test.
        EXPECT_EQ(l.checkPath.rfind("Riazi/f", 0), 0u) << l.checkPath;
        EXPECT_EQ(l.packPath.rfind("/kalvenor/miraty/Riazi/", 0), 0u) << l.packPath;
    }
    for (const Page& p : cat().pages()) {
        for (const PageItem& item : p.items) {
            // Looks for the lower-case spelling anywhere in the path and on the pages of all
            // planets. On a case-sensitive file system, "riazi" and "Riazi" are different folders.
            EXPECT_EQ(item.moviePath.find("riazi"), std::string::npos) << item.moviePath;
        }
    }
}

// What a press on an item hands to the player, and where the item stands.
TEST(Catalogue, ItemsOpenTheirMovie) {
    struct Row {
        const char* button;
        const char* page;
        // The stored path with "orvane/miraty/" in front and the extension behind. Planets 3 and 8
        // keep their movies directly in the subject folder, with no f-numbered folder between.
        const char* fullPath;
        const char* testId;
        // Can't be told from the button name: q_f1_a2 has a seek bar, while q_f4_a2 has none. The
        // rows for planet 1 pin several such cases.
        bool seekBar;
        const char* star;
        // Counted from 1. On p6_5, exercise 9 stands at position 2 and exercise 21 at position 3.
        int position;
    };
    const std::vector<Row> rows = {
        {"o_f2_az2", "p5_2", "orvane/miraty/olum/f2/o_f2_az2.mmv", "o_f2_az2", false, "", 1},
        {"o_f2_i3", "p5_2", "orvane/miraty/olum/f2/o_f2_i3.mmv", "o_f2_i3", false, "o_f2_s3", 1},
        {"o_f12_a1", "p5_12", "orvane/miraty/olum/f12/o_f12_a1.mmv", "", true, "", 1},
        {"ej_f12_a1", "p7_12", "orvane/miraty/ejtemai/f12/ej_f12_a1.mmv", "", false, "", 1},
        {"ej_f22_i1", "p7_22", "orvane/miraty/ejtemai/f22/ej_f22_i1.mmv", "ej_f22_i1", false,
         "ej_f22_s1", 1},
        {"ns_f11_a4", "p2_11", "orvane/miraty/farsi/f11/ns_f11_a4.mmv", "", true, "", 1},
        {"ns_f14_i1", "p2_14", "orvane/miraty/farsi/f14/ns_f14_i1.mmv", "ns_f14_i1", false,
         "ns_f14_s1", 1},
        {"d_f16_a1", "p4_16", "orvane/miraty/dikte/f16/d_f16_a1.mmv", "", false, "", 1},
        {"d_f17_i2", "p4_17", "orvane/miraty/dikte/f17/d_f17_i2.mmv", "d_f17_i2", false, "d_f17_s2",
         1},
        {"r_f3_i7", "p6_3", "orvane/miraty/Riazi/f3/r_f3_i7.mmv", "r_f3_i7", false, "r_f3_s7", 2},
        {"r_f3_a1", "p6_3", "orvane/miraty/Riazi/f3/r_f3_a1.mmv", "", true, "", 1},
        {"r_f5_i21", "p6_5", "orvane/miraty/Riazi/f5/r_f5_i21.mmv", "r_f5_i21", false, "r_f5_s21",
         3},
        {"r_f5_i9", "p6_5", "orvane/miraty/Riazi/f5/r_f5_i9.mmv", "r_f5_i9", false, "r_f5_s9", 2},
        {"r_f2_i12", "p6_2", "orvane/miraty/Riazi/f2/r_f2_i12.mmv", "r_f2_i12", false, "r_f2_s12",
         2},
        {"r_f6_a8", "p6_6", "orvane/miraty/Riazi/f6/r_f6_a8.mmv", "", true, "", 1},
        {"r_f6_i5", "p6_6", "orvane/miraty/Riazi/f6/r_f6_i5.mmv", "r_f6_i5", false, "r_f6_s5", 2},
        {"r_f7_i10", "p6_7", "orvane/miraty/Riazi/f7/r_f7_i10.mmv", "r_f7_i10", false, "r_f7_s10",
         1},
        {"q_f1_a1", "p1_1", "orvane/miraty/qoran/f1/q_f1_a1.mmv", "", false, "", 1},
        {"q_f1_a2", "p1_1", "orvane/miraty/qoran/f1/q_f1_a2.mmv", "", true, "", 1},
        {"q_f4_a2", "p1_4", "orvane/miraty/qoran/f4/q_f4_a2.mmv", "", false, "", 1},
        {"q_f2_a3", "p1_2", "orvane/miraty/qoran/f2/q_f2_a3.mmv", "", true, "", 1},
        {"q_f7_a2", "p1_7", "orvane/miraty/qoran/f7/q_f7_a2.mmv", "", false, "", 1},
        {"q_f11_a2", "p1_11", "orvane/miraty/qoran/f11/q_f11_a2.mmv", "", false, "", 1},
        {"q_f12_a2", "p1_12", "orvane/miraty/qoran/f12/q_f12_a2.mmv", "", false, "", 1},
        {"q_f12_a3", "p1_12", "orvane/miraty/qoran/f12/q_f12_a3.mmv", "", true, "", 1},
        {"namaz_a_a2", "p1_1", "orvane/miraty/qoran/f1/namaz_a_a2.mmv", "", true, "", 1},
        {"namaz_z_a1", "p1_1", "orvane/miraty/qoran/f1/namaz_z_a1.mmv", "", true, "", 1},
        {"sh_f10_a1", "p3_10", "orvane/miraty/sher/sh_f10_a1.mmv", "", true, "", 1},
        {"lf_f10_a1", "p8_10", "orvane/miraty/littlefox/lf_f10_a1.mmv", "", false, "", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        const PageItem* item = cat().item(r.button);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(cat().fullMoviePath(item->moviePath), r.fullPath);
        EXPECT_EQ(item->testId, r.testId);
        EXPECT_EQ(item->seekBar, r.seekBar);
        EXPECT_EQ(item->starDisplay, r.star);
        EXPECT_EQ(item->position, r.position);
        const Page* page = cat().page(r.page);
        ASSERT_NE(page, nullptr);
        // Kept in a local so that begin and end come from one container. The search compares
        // pointers, so the page must list the very object that item() returned.
        const auto at = page->itemsAt(r.position);
        EXPECT_NE(std::find(at.begin(), at.end(), item), at.end());
    }
}

// Page contents by kind: lesson movies, exercises (each with its star), tests, prayer movies.
TEST(Catalogue, PageContents) {
    struct Row {
        const char* page;
        int movies, exercises, tests, prayers;
    };
    const std::vector<Row> rows = {
        {"p5_1", 1, 2, 0, 0},  {"p5_2", 1, 3, 3, 0},  {"p5_3", 1, 4, 0, 0},  {"p5_4", 1, 4, 1, 0},
        {"p5_5", 1, 2, 1, 0},  {"p5_6", 1, 3, 0, 0},  {"p5_7", 1, 3, 1, 0},  {"p5_8", 1, 3, 0, 0},
        {"p5_9", 1, 3, 0, 0},  {"p5_10", 1, 3, 1, 0}, {"p5_11", 1, 2, 2, 0}, {"p5_12", 1, 2, 1, 0},
        {"p2_10", 2, 1, 0, 0}, {"p2_11", 4, 1, 0, 0}, {"p2_16", 3, 1, 0, 0}, {"p2_17", 2, 1, 0, 0},
        {"p4_1", 1, 2, 0, 0},  {"p4_2", 0, 2, 0, 0},  {"p4_5", 0, 2, 0, 0},  {"p4_17", 0, 2, 0, 0},
        {"p4_16", 1, 2, 0, 0}, {"p7_1", 1, 1, 0, 0},  {"p1_1", 2, 0, 0, 5},  {"p1_4", 2, 0, 0, 0},
        {"p1_12", 3, 0, 0, 0}, {"p3_1", 1, 0, 0, 0},  {"p8_1", 1, 0, 0, 0},  {"p6_5", 4, 21, 0, 0},
        {"p6_6", 8, 16, 0, 0}, {"p6_7", 4, 10, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.page);
        const Page* page = cat().page(r.page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(countKind(*page, ItemKind::LessonMovie), r.movies);
        EXPECT_EQ(countKind(*page, ItemKind::Exercise), r.exercises);
        EXPECT_EQ(countKind(*page, ItemKind::Test), r.tests);
        EXPECT_EQ(countKind(*page, ItemKind::PrayerMovie), r.prayers);
    }
    // The map creates a pair of zeros the first time a planet appears, so the sums need no setup.
    std::map<int, std::pair<int, int>> moviesAndExercises;  // per planet
    for (const Page& p : cat().pages()) {
        moviesAndExercises[p.planet].first += countKind(p, ItemKind::LessonMovie);
        moviesAndExercises[p.planet].second += countKind(p, ItemKind::Exercise);
    }
    // Agrees with the position table for planet 6 further down: its item counts add up to 136,
    // which is 34 movies plus 102 exercises.
    EXPECT_EQ(moviesAndExercises[6], std::make_pair(34, 102));
    EXPECT_EQ(moviesAndExercises[1], std::make_pair(32, 0));
    const Page* first = cat().page("p1_1");
    std::vector<std::string> names;
    for (const PageItem& item : first->items)
        names.push_back(item.button);
    // Compares order as well as content, which the counts by kind can't see.
    EXPECT_EQ(names, (std::vector<std::string>{"q_f1_a1", "q_f1_a2", "namaz_s_a1", "namaz_s_a2",
                                               "namaz_z_a1", "namaz_a_a1", "namaz_a_a2"}));
}

// The naming rules hold for every item of every page.
TEST(Catalogue, EveryItemFollowsTheNamingRules) {
    for (const Page& p : cat().pages()) {
        for (const PageItem& item : p.items) {
            SCOPED_TRACE(item.button);
            // The leading slash makes the whole file name match, not merely its ending.
            const std::string tail = "/" + item.button;
            EXPECT_EQ(item.moviePath.substr(item.moviePath.size() - tail.size()), tail);
            EXPECT_GE(item.position, 1);
            EXPECT_LE(item.position, p.positions);
            switch (item.kind) {
                case ItemKind::Exercise: {
                    EXPECT_EQ(item.testId, item.button);
                    std::string star = item.button;
                    // Swaps the last "_i" for "_s" and keeps the number: "r_f5_i21" becomes
                    // "r_f5_s21". An exercise button must contain "_i", because replace throws
                    // when rfind finds nothing.
                    star.replace(star.rfind("_i"), 2, "_s");
                    EXPECT_EQ(item.starDisplay, star);
                    EXPECT_FALSE(item.seekBar);
                    break;
                }
                case ItemKind::Test:
                    EXPECT_EQ(item.testId, item.button);
                    EXPECT_TRUE(item.starDisplay.empty());
                    EXPECT_FALSE(item.seekBar);
                    break;
                // Lesson and prayer movies record no result, so both names stay empty. The seek
                // bar is left unchecked here because it differs from movie to movie.
                default:
                    EXPECT_TRUE(item.testId.empty());
                    EXPECT_TRUE(item.starDisplay.empty());
            }
        }
    }
}

// Planet 6 spreads some pages over several positions. The first has no previous button and the
// last no next one, so p6_5 with three positions needs both kinds at position 2.
TEST(Catalogue, MathematicsPositionsAndButtons) {
    struct Row {
        const char* page;
        int position;
        // Spelled out in full because the numbering is irregular: p6_5 uses bnext4, one behind its
        // lesson number, while p6_4 pairs bnext3 with bback20.
        std::vector<std::string> next, previous;  // "name:operation"
        int items;
    };
    const std::vector<Row> rows = {
        {"p6_1", 1, {"bnext:fl_r1"}, {}, 13},
        {"p6_1", 2, {}, {"bback:f2_r1"}, 5},
        {"p6_2", 1, {"bnext1:f2next1_r2"}, {}, 13},
        {"p6_2", 2, {}, {"bback1:f2back1_r2"}, 9},
        {"p6_3", 1, {"bnext2:f3next3_r1"}, {}, 10},
        {"p6_3", 2, {}, {"bback2:f3_r1"}, 8},
        {"p6_4", 1, {"bnext3:f3next30_r1"}, {}, 10},
        {"p6_4", 2, {}, {"bback20:f20_r1"}, 5},
        {"p6_5", 1, {"bnext4:f4next_r1"}, {}, 12},
        {"p6_5", 2, {"bnextt4:f4nextt_r1"}, {"bback4:f4back_r1"}, 10},
        {"p6_5", 3, {}, {"bbackk4:f4backk_r1"}, 3},
        {"p6_6", 1, {"bnext5:f5_r1"}, {}, 12},
        {"p6_6", 2, {}, {"bback5:f5back5_r1"}, 12},
        {"p6_7", 1, {}, {}, 14},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.page) + " position " + std::to_string(r.position));
        const Page* page = cat().page(r.page);
        ASSERT_NE(page, nullptr);
        std::vector<std::string> next, previous;
        // Splits one list by the next flag, keeping the order within each half, so a button with
        // the wrong direction fails in both comparisons.
        for (const NavButton* b : page->navButtonsAt(r.position)) {
            (b->next ? next : previous).push_back(b->name + ":" + b->operation);
        }
        EXPECT_EQ(next, r.next);
        EXPECT_EQ(previous, r.previous);
        EXPECT_EQ(static_cast<int>(page->itemsAt(r.position).size()), r.items);
    }
    EXPECT_EQ(cat().page("p6_5")->positions, 3);
    EXPECT_EQ(cat().page("p6_7")->positions, 1);
    for (const Page& p : cat().pages()) {
        // Paging belongs to planet 6 alone; elsewhere a page has a single position and no buttons.
        if (p.planet != 6) {
            EXPECT_EQ(p.positions, 1) << p.label;
            EXPECT_TRUE(p.navButtons.empty()) << p.label;
        }
    }
}

// Five subjects have a report page, and their order is part of the check. Rows follow the lessons
// that exist: k_dikte ends at lesson 17 yet has 15 rows, since 7 and 12 are absent.
TEST(Catalogue, ReportLists) {
    struct Row {
        const char* page;
        int rows;
        // Zero goes with an empty move handler, as for k_riazi with its seven rows.
        int scrollRange;
        const char* move;
        const char* firstValue;
        const char* lastValue;
    };
    const std::vector<Row> order = {
        {"k_ejtemai", 22, 600, "Movekarej", "k_ej_f1", "k_ej_f22"},
        {"k_dikte", 15, 1300, "Movekard", "k_d_f1", "k_d_f17"},
        {"k_farsi", 15, 300, "Movekarns", "k_ns_f1", "k_ns_f17"},
        {"k_olum", 12, 300, "Movekaro", "k_o_f1", "k_o_f12"},
        {"k_riazi", 7, 0, "", "k_r_f1", "k_r_f7"},
    };
    ASSERT_EQ(cat().reportSubjects().size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const ReportSubject& r = cat().reportSubjects()[i];
        SCOPED_TRACE(r.page);
        EXPECT_EQ(r.page, order[i].page);
        // The lookup by name must return the list's own element, which is why r is a reference and
        // not a copy.
        EXPECT_EQ(&r, cat().reportSubject(order[i].page));
        EXPECT_EQ(static_cast<int>(r.rows.size()), order[i].rows);
        EXPECT_EQ(r.scrollRange, order[i].scrollRange);
        EXPECT_EQ(r.moveHandler, order[i].move);
        EXPECT_EQ(r.rows.front().value, order[i].firstValue);
        EXPECT_EQ(r.rows.back().value, order[i].lastValue);
        EXPECT_EQ(r.rows.back().rowClip, std::string(order[i].lastValue) + "m");
    }
    struct Averaged {
        const char* page;
        const char* value;
        // Exercises only: page p5_2 also carries three tests, such as o_f2_az2, but its row lists
        // just the three "_i" ids.
        std::vector<std::string> testIds;
    };
    const std::vector<Averaged> averaged = {
        {"k_olum", "k_o_f2", {"o_f2_i1", "o_f2_i2", "o_f2_i3"}},
        {"k_dikte", "k_d_f5", {"d_f5_i1", "d_f5_i2"}},
        {"k_farsi", "k_ns_f13", {"ns_f13_i1"}},
        {"k_ejtemai", "k_ej_f9", {"ej_f9_i1"}},
    };
    for (const Averaged& a : averaged) {
        SCOPED_TRACE(a.value);
        const ReportSubject* r = cat().reportSubject(a.page);
        const auto row = std::find_if(r->rows.begin(), r->rows.end(),
                                      [&](const ReportRow& w) { return w.value == a.value; });
        // Stops before row is dereferenced if no report row carries this value.
        ASSERT_NE(row, r->rows.end());
        EXPECT_EQ(row->testIds, a.testIds);
    }
    // Index 4 is the fifth row, lesson 5, and 21 equals the number of exercises on page p6_5.
    EXPECT_EQ(cat().reportSubject("k_riazi")->rows[4].testIds.size(), 21u);
    for (const ReportRow& w : cat().reportSubject("k_dikte")->rows) {
        EXPECT_NE(w.lesson, 7);
        EXPECT_NE(w.lesson, 12);
    }
}

// Uses its own catalogue with an unusual extension, so an ".mmv" fixed somewhere in the code would
// show. The extension must reach single-movie pack names, their check paths and full movie paths.
TEST(Catalogue, MovieExtensionComesFromTheDeployment) {
    const Catalogue other(".swf2");
    EXPECT_EQ(other.movieExtension(), ".swf2");
    EXPECT_EQ(other.lessonById(571)->packName, "sh_f1_a1.swf2.zip");
    EXPECT_EQ(other.lessonById(5115)->checkPath, "olum/sher/sh_olum1.swf2");
    EXPECT_EQ(other.fullMoviePath(other.item("o_f2_i1")->moviePath),
              "orvane/miraty/olum/f2/o_f2_i1.swf2");
    // A folder pack is named after the lesson alone, so the extension must not appear in it.
    EXPECT_EQ(other.lessonById(512)->packName, "f2.zip");
}

}  // namespace
}  // namespace miraty::catalogue
