/*
 * Builds the whole curriculum in the constructor and then answers lookups over it. The rule
 * functions fill one set of tables, whose subjects and pages move into the members, and the report
 * lists are derived from those pages. Each lookup scans its vector in order and returns the first
 * match, or null when there is none. The results are pointers into the vectors of this object, so
 * they must not outlive it.
 */
#include "catalogue/catalogue.h"

#include <cctype>

#include "catalogue/rules.h"

namespace miraty::catalogue {

// The pointers refer to elements of this page's own items, so a change to that vector can
// invalidate them. A position that holds no item gives an empty result.
std::vector<const PageItem*> Page::itemsAt(int position) const {
    std::vector<const PageItem*> out;
    for (const PageItem& item : items) {
        if (item.position == position)
            out.push_back(&item);
    }
    return out;
}

std::vector<const NavButton*> Page::navButtonsAt(int position) const {
    std::vector<const NavButton*> out;
    for (const NavButton& button : navButtons) {
        if (button.position == position)
            out.push_back(&button);
    }
    return out;
}

// The parameter is moved into ext_ first, so the rule functions must be given ext_ and not
// movieExtension.
Catalogue::Catalogue(std::string movieExtension) : ext_(std::move(movieExtension)) {
    rules::Tables t;
    rules::addQuran(t);
    rules::addPersian(t);
    rules::addPoems(t, ext_);
    rules::addDictation(t);
    rules::addScience(t, ext_);
    rules::addMathematics(t);
    rules::addSocialStudies(t);
    rules::addStoryteller(t, ext_);
    subjects_ = std::move(t.subjects);
    pages_ = std::move(t.pages);
    // Must follow the move into pages_: t.pages has handed over its contents by then.
    reports_ = rules::reportLists(pages_);
}

const Subject* Catalogue::subjectByPlanet(int planet) const {
    for (const Subject& s : subjects_) {
        if (s.planet == planet)
            return &s;
    }
    return nullptr;
}

const Subject* Catalogue::subjectByHubLabel(const std::string& label) const {
    for (const Subject& s : subjects_) {
        if (s.hubLabel == label)
            return &s;
    }
    return nullptr;
}

// Accepts "p5" as well as a whole page label ("p5_2"): the planet digit follows the "p".
const Subject* Catalogue::subjectByPagePrefix(const std::string& labelPrefix) const {
    if (labelPrefix.size() < 2 || labelPrefix[0] != 'p' ||
        !std::isdigit(static_cast<unsigned char>(labelPrefix[1]))) {
        return nullptr;
    }
    // A third character other than '_' is refused, so "p12" does not pass for planet 1. For "p5_2"
    // the digit gives '5' - '0' = 5.
    if (labelPrefix.size() > 2 && labelPrefix[2] != '_')
        return nullptr;
    return subjectByPlanet(labelPrefix[1] - '0');
}

const Subject* Catalogue::subjectByStatePrefix(const std::string& prefix) const {
    for (const Subject& s : subjects_) {
        if (s.statePrefix == prefix)
            return &s;
    }
    return nullptr;
}

const Lesson* Catalogue::lessonById(int id) const {
    for (const Subject& s : subjects_) {
        for (const Lesson& l : s.lessons) {
            if (l.id == id)
                return &l;
        }
        for (const Lesson& l : s.extras) {
            if (l.id == id)
                return &l;
        }
    }
    return nullptr;
}

// Goes through the row's own planet, so the id of a science poem leads to a subject as a lesson id
// does.
const Subject* Catalogue::subjectByLessonId(int id) const {
    const Lesson* row = lessonById(id);
    return row == nullptr ? nullptr : subjectByPlanet(row->planet);
}

const Lesson* Catalogue::lessonByHubButton(const std::string& button) const {
    for (const Subject& s : subjects_) {
        for (const Lesson& l : s.lessons) {
            if (l.hubButton == button)
                return &l;
        }
        for (const Lesson& l : s.extras) {
            if (l.hubButton == button)
                return &l;
        }
    }
    return nullptr;
}

// Lessons are searched before extras, so an extra is found only when no lesson of the planet has
// the same number.
const Lesson* Catalogue::lesson(int planet, int number) const {
    const Subject* s = subjectByPlanet(planet);
    if (s == nullptr)
        return nullptr;
    for (const Lesson& l : s->lessons) {
        if (l.number == number)
            return &l;
    }
    for (const Lesson& l : s->extras) {
        if (l.number == number)
            return &l;
    }
    return nullptr;
}

const Page* Catalogue::page(const std::string& label) const {
    for (const Page& p : pages_) {
        if (p.label == label)
            return &p;
    }
    return nullptr;
}

const PageItem* Catalogue::item(const std::string& button) const {
    for (const Page& p : pages_) {
        for (const PageItem& i : p.items) {
            if (i.button == button)
                return &i;
        }
    }
    return nullptr;
}

const ReportSubject* Catalogue::reportSubject(const std::string& page) const {
    for (const ReportSubject& r : reports_) {
        if (r.page == page)
            return &r;
    }
    return nullptr;
}

// The root ends in a slash and the extension brings its dot: "olum/f2/o_f2_a1" with ".mmv" becomes
// "orvane/miraty/olum/f2/o_f2_a1.mmv".
std::string Catalogue::fullMoviePath(const std::string& moviePath) const {
    return kStorageRoot + moviePath + ext_;
}

}  // namespace miraty::catalogue
