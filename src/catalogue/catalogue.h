#pragma once
// The curriculum: eight subjects, their lessons (hub rows), lesson pages with their items, and
// the report lists. Read-only data formed by the naming rules plus their exceptions.
#include <optional>
#include <string>
#include <vector>

namespace miraty::catalogue {

inline constexpr const char* kStorageRoot = "orvane/miraty/";
inline constexpr const char* kPackRoot = "/kalvenor/miraty/";

enum class ItemKind { LessonMovie, Exercise, Test, PrayerMovie };

struct PageItem {
    std::string button;  // instance name, "o_f2_i1"
    ItemKind kind;
    std::string moviePath;    // under the storage root, without the movie extension
    std::string testId;       // empty for items without a score
    bool seekBar = false;     // third argument of the player's open operation
    std::string starDisplay;  // "o_f2_s1", empty when none
    int position = 1;         // page position that holds the item (from 1)
};

struct NavButton {
    std::string name;       // "bnext4"
    std::string operation;  // "f4next_r1"
    bool next = true;       // next (true) or previous (false)
    int position = 1;       // page position that holds the button
};

struct Page {
    std::string label;  // "p6_5"
    int planet = 0;
    int lesson = 0;
    int positions = 1;
    std::vector<PageItem> items;  // catalogue order
    std::vector<NavButton> navButtons;

    std::vector<const PageItem*> itemsAt(int position) const;
    std::vector<const NavButton*> navButtonsAt(int position) const;
};

// One downloadable row of a hub: a lesson, or a science poem.
struct Lesson {
    int id = 0;      // 512
    int number = 0;  // 2
    int planet = 0;
    std::string hubButton;      // "o_f2", "sh_olum1"
    std::string pageLabel;      // "p5_2"; empty for the science poems
    std::string packPath;       // "/kalvenor/miraty/olum/f2.zip"
    std::string subjectFolder;  // "olum", "olum/sher"
    std::string packName;       // "f2.zip"
    std::string checkPath;      // under the storage root: "olum/f2", "sher/sh_f3_a1.<ext>"
    bool checkIsFile = false;
    std::string downloadHandler;  // "o_f2_download", "f_f2_download", "o_f15_download"
    std::string moviePath;        // science poems only: "olum/sher/sh_olum1" (no extension)

    std::string downloadMarker() const { return "dl_" + std::to_string(id); }
    std::string progressMarker() const { return "prog_" + std::to_string(id); }
};

struct Subject {
    int planet = 0;           // 1..8, the carousel position
    std::string name;         // English name, for the trace and tools
    std::string persianName;  // shown on screens
    std::string hubLabel;     // "PLANET5"
    std::string statePrefix;  // "o_": keys of the hub operations (o_load, o_dl_switch, ...)
    std::string itemPrefix;   // "o": item and button names begin with it
    std::string idListName;   // "o_id"
    std::string folder;       // "olum"
    int bookDigit = 0;
    std::string reportPage;       // "k_olum", empty when none
    std::vector<Lesson> lessons;  // hub order
    std::vector<Lesson> extras;   // the science poems; empty elsewhere
};

struct ReportRow {
    std::string value;    // "k_o_f2"
    std::string rowClip;  // "k_o_f2m"
    int lesson = 0;
    std::vector<std::string> testIds;  // exercises whose scores are averaged
};

struct ReportSubject {
    int planet = 0;
    std::string page;                      // "k_olum"
    int scrollRange = 0;                   // 0: the list does not scroll
    std::string moveHandler, stopHandler;  // "Movekaro", "stopkaro"; empty for "k_riazi"
    std::vector<ReportRow> rows;
};

class Catalogue {
  public:
    // The movie extension (with its dot, ".mmv") completes single-movie pack names and checks.
    explicit Catalogue(std::string movieExtension);

    const std::string& movieExtension() const { return ext_; }
    const std::vector<Subject>& subjects() const { return subjects_; }
    const std::vector<Page>& pages() const { return pages_; }
    // Report lists in upload order: social studies, dictation, Persian, science, mathematics.
    const std::vector<ReportSubject>& reportSubjects() const { return reports_; }

    const Subject* subjectByPlanet(int planet) const;
    const Subject* subjectByHubLabel(const std::string& label) const;
    const Subject* subjectByPagePrefix(const std::string& labelPrefix) const;  // "p5"
    const Subject* subjectByStatePrefix(const std::string& prefix) const;      // "o_"
    const Lesson* lessonById(int id) const;  // lessons and the science poems
    const Subject* subjectByLessonId(int id) const;
    const Lesson* lessonByHubButton(const std::string& button) const;  // "o_f2", "sh_olum2"
    const Lesson* lesson(int planet, int number) const;
    const Page* page(const std::string& label) const;
    // An item of any lesson page by its button name ("r_f3_i7", "namaz_z_a1").
    const PageItem* item(const std::string& button) const;
    const ReportSubject* reportSubject(const std::string& page) const;  // "k_olum"

    // Movie paths as the app opens them: storage root + path + extension.
    std::string fullMoviePath(const std::string& moviePath) const;

  private:
    std::string ext_;
    std::vector<Subject> subjects_;
    std::vector<Page> pages_;
    std::vector<ReportSubject> reports_;
};

}  // namespace miraty::catalogue
