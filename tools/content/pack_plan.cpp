#include "pack_plan.h"

#include <set>

namespace miraty::pipeline {
namespace {

bool startsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

// Adds name and every folder above it that is not listed yet (folders first).
void addEntry(PackPlan& plan, std::set<std::string>& seen, const std::string& name,
              const std::string& moviePath) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
        const std::string folder = name.substr(0, slash + 1);
        if (seen.insert(folder).second)
            plan.entries.push_back({folder, ""});
    }
    if (name.back() != '/' && seen.insert(name).second)
        plan.entries.push_back({name, moviePath});
}

PackPlan folderPack(const catalogue::Catalogue& cat, const catalogue::Lesson& lesson) {
    PackPlan plan{lesson.packPath, lesson.subjectFolder, {}};
    std::set<std::string> seen;
    const std::string lessonFolder = lesson.checkPath + "/";                       // "olum/f2/"
    const std::string top = lessonFolder.substr(lesson.subjectFolder.size() + 1);  // "f2/"
    addEntry(plan, seen, top, "");
    for (const catalogue::Page& page : cat.pages()) {
        if (page.planet != lesson.planet || page.lesson != lesson.number)
            continue;
        for (const catalogue::PageItem& item : page.items) {
            if (!startsWith(item.moviePath, lessonFolder))
                continue;
            const std::string path = item.moviePath + cat.movieExtension();
            addEntry(plan, seen, path.substr(lesson.subjectFolder.size() + 1), path);
        }
    }
    return plan;
}

PackPlan moviePack(const catalogue::Lesson& lesson) {
    PackPlan plan{lesson.packPath, lesson.subjectFolder, {}};
    // checkPath is the movie file under the storage root: "sher/sh_f1_a1.mmv".
    plan.entries.push_back(
        {lesson.checkPath.substr(lesson.subjectFolder.size() + 1), lesson.checkPath});
    return plan;
}

PackPlan sharedPack(const std::string& folder, const std::vector<std::string>& movies,
                    const std::string& ext) {
    PackPlan plan{std::string(catalogue::kPackRoot) + folder + ".zip", "", {}};
    plan.entries.push_back({folder + "/", ""});
    for (const std::string& movie : movies) {
        const std::string name = folder + "/" + movie + ext;
        plan.entries.push_back({name, name});
    }
    return plan;
}

}  // namespace

std::vector<PackPlan> packPlans(const catalogue::Catalogue& cat,
                                const std::vector<std::string>& teaserMovies) {
    std::vector<PackPlan> plans;
    for (const catalogue::Subject& subject : cat.subjects()) {
        for (const auto* list : {&subject.lessons, &subject.extras}) {
            for (const catalogue::Lesson& lesson : *list)
                plans.push_back(lesson.checkIsFile ? moviePack(lesson) : folderPack(cat, lesson));
        }
    }
    std::vector<std::string> encouragement;
    for (int i = 1; i <= kEncouragementCount; ++i)
        encouragement.push_back(std::string("t").append(std::to_string(i)));
    plans.push_back(sharedPack("tashvigh", encouragement, cat.movieExtension()));
    plans.push_back(sharedPack(
        "tizer", teaserMovies.empty() ? std::vector<std::string>{"tizer1"} : teaserMovies,
        cat.movieExtension()));
    return plans;
}

}  // namespace miraty::pipeline
