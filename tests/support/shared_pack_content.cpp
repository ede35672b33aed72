#include "shared_pack_content.h"

#include <sqlite3.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <stdexcept>

namespace miraty::test {

Entries tashvighEntries() {
    return {{"tashvigh/", ""},
            {"tashvigh/t1.mmv", "encouragement one"},
            {"tashvigh/t2.mmv", "encouragement two"}};
}

Entries tizerEntries() {
    return {{"tizer/", ""}, {"tizer/teaser.mmv", "teaser"}};
}

std::string pictureBytes(int width, int height, unsigned rgb) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void addSharedContent(ContentFolder& folder) {
    folder.addFile(kBannerAddress, pictureBytes(64, 32, 0x204080));
    folder.addPack(kTashvighAddress, tashvighEntries());
    folder.addPack(kTizerAddress, tizerEntries());
}

void writeUsersRow(const std::string& appStorage, const std::string& id,
                   const std::string& banner) {
    namespace fs = std::filesystem;
    const fs::path working = fs::path(appStorage) / "db/brimo.idf";
    fs::create_directories(working.parent_path());
    fs::copy_file(fs::path(MIRATY_SHARE_DIR) / "db/brimo.idf", working,
                  fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    if (sqlite3_open(working.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("open db");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO USERS (id, name, banner) VALUES (?, 'learner', ?)", -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, banner.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (rc != SQLITE_DONE)
        throw std::runtime_error("insert USERS row");
}

}  // namespace miraty::test
