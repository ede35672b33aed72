/*
 * Settles what an interrupted lesson download or extraction left on storage, and holds the
 * extraction settings for lesson packs. For each lesson of a subject, extras included,
 * finishLeftover clears a partial download that cannot be continued, then looks for the archive:
 * if it is there, its digest is tested and it is unpacked, otherwise only a stray staging folder
 * is removed. The presence of the archive is the sole sign that an extraction is still owed.
 */
#include "content/lesson_leftovers.h"

#include "content/lesson_manifest.h"
#include "platform/network.h"
#include "platform/trace.h"

namespace miraty::content {
namespace {

using platform::Files;

constexpr const char* kTag = "content";

std::string archiveOf(const platform::Files& files, const catalogue::Lesson& lesson) {
    return files.inStorage(catalogue::kStorageRoot + lesson.subjectFolder + "/" + lesson.packName);
}

void finishLeftover(const platform::Files& files, const catalogue::Catalogue& catalogue,
                    const catalogue::Deployment& deployment, const catalogue::Lesson& lesson) {
    const std::string archive = archiveOf(files, lesson);
    // Both temporary names are derived from the archive's path, so they can be found again after a
    // restart without any stored record.
    const std::string staging = Files::temporaryPath(archive, "staging");
    // An archive whose transfer was cut short never counted for anything; it stays only when
    // the next download of the lesson can continue it.
    platform::removeUnresumableDownload(Files::temporaryPath(archive, "part"));
    // With the archive gone there is nothing to unpack from, so a staging folder left behind can
    // only be thrown away.
    if (!Files::exists(archive)) {
        if (Files::exists(staging)) {
            trace(kTag, "removing the staging folder of " + lesson.packName);
            Files::removeTree(staging);
        }
        return;
    }
    trace(kTag, "finishing the leftover archive " + archive);
    const std::string place = files.inStorage(catalogue::kStorageRoot + lesson.checkPath);
    // An empty text means the digest matches. Otherwise the archive, the staging folder and
    // whatever already stands in the lesson's place all go, since an earlier run may have put part
    // of this pack there.
    if (std::string error = verifyFileDigest(deployment, lesson.packPath, archive);
        !error.empty()) {
        trace(kTag, "An error occured: " + error);
        Files::remove(archive);
        Files::removeTree(staging);
        takeBackInstalled(place, !lesson.checkIsFile);
        return;
    }
    const ExtractionResult result =
        extractLessonArchive(files, catalogue, archive, lesson.subjectFolder, lesson.id);
    // A refusal leaves nothing of this run in place, but a run cut short earlier may have placed
    // files, so the lesson's place is cleared as well.
    if (result.outcome == ExtractionOutcome::Refused)
        takeBackInstalled(place, !lesson.checkIsFile);
    if (!result.ok)
        trace(kTag, "An error occured: " + result.error);
}

}  // namespace

std::string lessonFolder(const platform::Files& files, const std::string& subjectFolder) {
    return files.inStorage(catalogue::kStorageRoot + subjectFolder);
}

ExtractionOptions lessonExtractionOptions(const catalogue::Catalogue& catalogue,
                                          const std::string& subjectFolder, int lessonId,
                                          const ExtractionLimits& limits) {
    ExtractionOptions options;
    options.limits = limits;
    // A failed write therefore also deletes the archive, and the lesson has to be downloaded again
    // rather than finished at the next showing.
    options.onWriteFailure = OnWriteFailure::TakeBack;
    if (const catalogue::Lesson* lesson = catalogue.lessonById(lessonId)) {
        const std::string prefix = subjectFolder + "/";
        // For subject folder "olum" and check path "olum/f2" this gives "f2", so the name that
        // marks the lesson as installed arrives last. An unknown lesson id or a check path outside
        // the folder leaves it empty, which means archive order.
        if (lesson->checkPath.rfind(prefix, 0) == 0)
            options.placedLast = lesson->checkPath.substr(prefix.size());
    }
    return options;
}

ExtractionResult extractLessonArchive(const platform::Files& files,
                                      const catalogue::Catalogue& catalogue,
                                      const std::string& archive, const std::string& subjectFolder,
                                      int lessonId, const ExtractionLimits& limits) {
    return extractArchive(archive, lessonFolder(files, subjectFolder),
                          lessonExtractionOptions(catalogue, subjectFolder, lessonId, limits));
}

void finishLeftoverLessons(const platform::Files& files, const catalogue::Catalogue& catalogue,
                           const catalogue::Deployment& deployment,
                           const catalogue::Subject& subject) {
    for (const catalogue::Lesson& lesson : subject.lessons)
        finishLeftover(files, catalogue, deployment, lesson);
    // Extras come as packs of their own, so their leftovers are settled in the same way.
    for (const catalogue::Lesson& extra : subject.extras)
        finishLeftover(files, catalogue, deployment, extra);
}

void finishAllLeftoverLessons(const platform::Files& files, const catalogue::Catalogue& catalogue,
                              const catalogue::Deployment& deployment) {
    for (const catalogue::Subject& subject : catalogue.subjects())
        finishLeftoverLessons(files, catalogue, deployment, subject);
}

}  // namespace miraty::content
