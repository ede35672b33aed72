#include "content/lesson_leftovers.h"

#include "platform/trace.h"

namespace miraty::content {
namespace {

using platform::Files;

constexpr const char* kTag = "content";

std::string archiveOf(context::Context& ctx, const catalogue::Lesson& lesson) {
    return ctx.platform.files.inStorage(catalogue::kStorageRoot + lesson.subjectFolder + "/" +
                                        lesson.packName);
}

void finishLeftover(context::Context& ctx, const catalogue::Lesson& lesson) {
    const std::string archive = archiveOf(ctx, lesson);
    const std::string staging = Files::temporaryPath(archive, "staging");
    // An archive whose writing was cut short never counted for anything.
    Files::remove(Files::temporaryPath(archive, "part"));
    if (!Files::exists(archive)) {
        if (Files::exists(staging)) {
            trace(kTag, "removing the staging folder of " + lesson.packName);
            Files::removeTree(staging);
        }
        return;
    }
    trace(kTag, "finishing the leftover archive " + archive);
    const std::string place =
        ctx.platform.files.inStorage(catalogue::kStorageRoot + lesson.checkPath);
    if (std::string error = verifyFileDigest(ctx.deployment, lesson.packPath, archive);
        !error.empty()) {
        trace(kTag, "An error occured: " + error);
        Files::remove(archive);
        Files::removeTree(staging);
        Files::removeTree(place);
        return;
    }
    const ExtractionResult result =
        extractLessonArchive(ctx, archive, lesson.subjectFolder, lesson.id);
    if (result.outcome == ExtractionOutcome::Refused)
        Files::removeTree(place);
    if (!result.ok)
        trace(kTag, "An error occured: " + result.error);
}

}  // namespace

std::string lessonFolder(context::Context& ctx, const std::string& subjectFolder) {
    return ctx.platform.files.inStorage(catalogue::kStorageRoot + subjectFolder);
}

ExtractionOptions lessonExtractionOptions(context::Context& ctx, const std::string& subjectFolder,
                                          int lessonId, const ExtractionLimits& limits) {
    ExtractionOptions options;
    options.limits = limits;
    options.onWriteFailure = OnWriteFailure::TakeBack;
    if (const catalogue::Lesson* lesson = ctx.catalogue.lessonById(lessonId)) {
        const std::string prefix = subjectFolder + "/";
        if (lesson->checkPath.rfind(prefix, 0) == 0)
            options.placedLast = lesson->checkPath.substr(prefix.size());
    }
    return options;
}

ExtractionResult extractLessonArchive(context::Context& ctx, const std::string& archive,
                                      const std::string& subjectFolder, int lessonId,
                                      const ExtractionLimits& limits) {
    return extractArchive(archive, lessonFolder(ctx, subjectFolder),
                          lessonExtractionOptions(ctx, subjectFolder, lessonId, limits));
}

void finishLeftoverLessons(context::Context& ctx, const catalogue::Subject& subject) {
    for (const catalogue::Lesson& lesson : subject.lessons)
        finishLeftover(ctx, lesson);
    for (const catalogue::Lesson& extra : subject.extras)
        finishLeftover(ctx, extra);
}

void finishAllLeftoverLessons(context::Context& ctx) {
    for (const catalogue::Subject& subject : ctx.catalogue.subjects())
        finishLeftoverLessons(ctx, subject);
}

}  // namespace miraty::content
