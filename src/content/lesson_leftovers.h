#pragma once
// A lesson pack's extraction, and what an app that ended during one leaves behind: the archive
// beside the lesson's place (storage root + subject folder + "/" + pack name) and its staging
// folder. Found at start-up and each time the lesson's hub is shown, a leftover archive is
// finished after its digest test; one that fails it or that the extraction refuses is deleted
// with the lesson's place, so the download marker shows and the pack is fetched again. A
// staging folder without its archive is removed, and so is an archive whose writing was cut
// short (its temporary ":part" file).
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "content/extraction.h"
#include "platform/files.h"

namespace miraty::content {

// Where a lesson's archive is unpacked: storage root + subjectFolder (absolute).
std::string lessonFolder(const platform::Files& files, const std::string& subjectFolder);
// How: the lesson's check path (from the catalogue) put in place last; a write failure takes
// back everything this pack put in place and deletes the archive.
ExtractionOptions lessonExtractionOptions(const catalogue::Catalogue& catalogue,
                                          const std::string& subjectFolder, int lessonId,
                                          const ExtractionLimits& limits = {});
// Unpacks a lesson's archive (absolute path) into that folder in that way.
ExtractionResult extractLessonArchive(const platform::Files& files,
                                      const catalogue::Catalogue& catalogue,
                                      const std::string& archive, const std::string& subjectFolder,
                                      int lessonId, const ExtractionLimits& limits = {});

// The leftovers of the subject's lessons (and its extra movies), each archive tested against
// the deployment's digests.
void finishLeftoverLessons(const platform::Files& files, const catalogue::Catalogue& catalogue,
                           const catalogue::Deployment& deployment,
                           const catalogue::Subject& subject);
// The leftovers of every subject's lessons.
void finishAllLeftoverLessons(const platform::Files& files, const catalogue::Catalogue& catalogue,
                              const catalogue::Deployment& deployment);

}  // namespace miraty::content
