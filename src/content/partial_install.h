#pragma once
// Undoing an extraction that stopped part-way (for example on a full storage): the files and
// folders the archive would add are noted before it is unpacked; undo() removes the ones that
// did not exist before, deepest first, so a half-unpacked lesson folder never counts as ready.
// Files that existed before keep whatever the extraction left in them (each is written whole),
// and folders that still hold other files stay.
#include <string>
#include <vector>

namespace miraty::content {

class PartialInstall {
  public:
    // Notes the targets of the archive's entries below targetFolder (absolute). An archive that
    // cannot be read notes nothing.
    PartialInstall(const std::string& archivePath, const std::string& targetFolder);

    void undo() const;

  private:
    std::vector<std::string> added_;  // paths that did not exist before, in no fixed order
};

}  // namespace miraty::content
