#pragma once
// Served content for whole-app tests of the start-up and the shared packs: a small banner
// picture and the two shared packs, each with its own top folder.
#include <string>
#include <utility>
#include <vector>

#include "test_servers.h"

namespace miraty::test {

using Entries = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kTashvighAddress = "/kalvenor/miraty/tashvigh.zip";
inline constexpr const char* kTizerAddress = "/kalvenor/miraty/tizer.zip";
inline constexpr const char* kBannerAddress = "/panel/storage/pictures/banners/default.jpg";

Entries tashvighEntries();
Entries tizerEntries();
// A real PNG picture of the given size and colour (0xRRGGBB).
std::string pictureBytes(int width, int height, unsigned rgb);

// Fills folder with the banner "default.jpg" and both shared packs.
void addSharedContent(ContentFolder& folder);

// Puts a working database into app storage whose first USERS row has this banner name.
void writeUsersRow(const std::string& appStorage, const std::string& id, const std::string& banner);

}  // namespace miraty::test
