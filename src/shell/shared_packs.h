#pragma once
// The two shared content packs: the encouragement pack "tashvigh" (movies played after every
// scored exercise) and the teaser pack "tizer". A missing pack is fetched from the download
// server while the main menu shows its progress box `content`; the archive is checked against
// its expected digest, stored in the storage root, extracted there and deleted. An archive left
// by an interrupted extraction is finished at the next main menu set-up. Until both folders
// exist and neither archive remains, the readiness gate is closed.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "shell/context.h"

namespace miraty::shell {

// Box texts, in the Persian display font's byte strings.
inline constexpr const char* kContentRunningText = "... IÀ pIÃº yÃQ j¼±ºHj ÏIe nj";
inline constexpr const char* kContentFailedText = "!IÀ pIÃº yÃQ j¼±ºHj nj I‰i";

inline constexpr const char* kTashvighPack = "/kalvenor/miraty/tashvigh.zip";
inline constexpr const char* kTizerPack = "/kalvenor/miraty/tizer.zip";

class SharedPacks {
  public:
    explicit SharedPacks(Context& ctx);
    // Aborts the downloads still running; none of their handlers runs afterwards.
    ~SharedPacks();
    SharedPacks(const SharedPacks&) = delete;
    SharedPacks& operator=(const SharedPacks&) = delete;

    // Fetches the encouragement pack when its folder is missing, otherwise the teaser pack
    // when its folder is missing.
    void applySharedPackRule();
    // Extracts a leftover encouragement archive, otherwise a leftover teaser archive.
    void finishLeftoverArchive();
    // Network-change handler: the shared-pack rule.
    void onNetworkChange();
    // Both pack folders exist and neither archive remains; read from storage at each call.
    bool readinessGate() const;

    // Downloads one shared pack (pack address path, archive name "tashvigh.zip" or
    // "tizer.zip"), stores its archive in the storage root and extracts it.
    void contentDownload(const std::string& packPath, const std::string& archiveName);
    // Extracts a leftover archive (absolute path) into the storage root after testing it
    // against its pack's expected digest; an archive that fails is deleted.
    void unzipFile(const std::string& archive);

  private:
    void completed(const std::string& packPath, const std::string& archiveName,
                   const platform::Bytes& bytes);
    // The completion steps up to the extraction; returns the error of a refused pack.
    std::string install(const std::string& packPath, const std::string& archive,
                        const platform::Bytes& bytes);
    void failed(const std::string& error);
    // Shared-pack extraction into the storage root; returns the error of a refused archive.
    std::string extract(const std::string& archive);
    void release(std::uint64_t key);
    void showBox(const std::shared_ptr<platform::Download>& download);
    platform::ItemPtr boxItem(const std::string& name);

    Context& ctx_;
    std::uint64_t nextKey_ = 1;
    std::map<std::uint64_t, std::shared_ptr<platform::Download>> downloads_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace miraty::shell
