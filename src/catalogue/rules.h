#pragma once
// The naming rules every catalogue row is formed by, shared by the per-subject tables.
// Internal to the catalogue: other folders read the rows through catalogue.h.
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace miraty::catalogue::rules {

struct SubjectDefinition {
    int planet;
    const char* name;
    const char* persianName;
    const char* statePrefix;  // "o_"
    const char* itemPrefix;   // "o"
    const char* folder;       // "olum"
    int bookDigit;
    const char* reportPage;  // "" when none
};

// Everything a subject group adds to the catalogue.
struct Tables {
    std::vector<Subject> subjects;
    std::vector<Page> pages;
};

Subject makeSubject(const SubjectDefinition& def);

// The grade digit 5, the book digit and the lesson number, read as one decimal number.
int lessonId(int bookDigit, int lesson);
std::string pageLabel(int planet, int lesson);           // "p5_2"
std::string hubButton(const Subject& s, int lesson);     // "o_f2"
std::string lessonFolder(const Subject& s, int lesson);  // "olum/f2"

// Hub row of a lesson whose pack carries the lesson folder "f" + lesson.
Lesson folderLesson(const Subject& s, int lesson, const std::string& handlerPrefix);
// Hub row of a lesson whose pack carries one movie that lands in subjectFolder.
Lesson movieLesson(const Subject& s, int lesson, const std::string& subjectFolder,
                   const std::string& movieName, const std::string& handlerPrefix,
                   const std::string& ext);

Page newPage(const Subject& s, int lesson);

// An item named prefix + "_f" + lesson + "_a" / "_i" / "_az" + k, with its movie in the lesson
// folder (or, for single-movie subjects, directly in the subject folder), its test id and star
// display by kind.
struct ItemRule {
    ItemKind kind;
    bool seekBar;
    int position = 1;
    bool inLessonFolder = true;
};
PageItem ruleItem(const Subject& s, int lesson, int k, const ItemRule& rule);
// Adds items k = first..last of one kind to the page.
void addItems(Page& page, const Subject& s, int first, int last, const ItemRule& rule);

// Subject groups, in planet order of the carousel.
void addQuran(Tables& t);
void addPersian(Tables& t);
void addPoems(Tables& t, const std::string& ext);
void addDictation(Tables& t);
void addScience(Tables& t, const std::string& ext);
void addMathematics(Tables& t);
void addSocialStudies(Tables& t);
void addStoryteller(Tables& t, const std::string& ext);

// The report lists, in upload order, formed from the exercises of the report subjects' pages.
std::vector<ReportSubject> reportLists(const std::vector<Page>& pages);

}  // namespace miraty::catalogue::rules
