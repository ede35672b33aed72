/*
 * Recovers score rows from a database file without asking SQLite to open it, then inserts them
 * into a healthy one. salvageScoreRows() takes the page size from the header and hands each whole
 * page to scanPage(), which follows the cell pointers of table leaf pages; scoreRowAt() decodes
 * each cell and rejects what does not have the shape of a score row. Rows gather in a map keyed by
 * rowid, which puts them in order and drops repeats. Since the input may be damaged, lengths and
 * offsets are checked before they are used.
 */
#include "progress/salvage.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

namespace miraty::progress {
namespace {

constexpr std::size_t kHeaderBytes = 100;
constexpr std::uint8_t kTableLeafPage = 0x0d;
constexpr std::size_t kDefaultPageSize = 4096;
constexpr std::size_t kLongestTestId = 64;

using Page = std::vector<std::uint8_t>;

// A view of a page's bytes read with bounds: every read past the end fails.
class Reader {
  public:
    Reader(const Page& page, std::size_t at, std::size_t end) : page_(page), at_(at), end_(end) {}
    std::size_t at() const { return at_; }
    bool skip(std::size_t bytes) {
        if (bytes > end_ - at_)
            return false;
        at_ += bytes;
        return true;
    }
    // An SQLite varint: up to 9 bytes, big-endian groups of 7 bits, the ninth byte whole.
    std::optional<std::uint64_t> varint() {
        std::uint64_t value = 0;
        for (int i = 0; i < 9; ++i) {
            if (at_ >= end_)
                return std::nullopt;
            const std::uint8_t byte = page_[at_++];
            if (i == 8)
                return (value << 8) | byte;
            // Bytes 0x81 0x00 give 128: the first leaves 1 and has its high bit set, so the second
            // shifts that by 7 bits, adds 0 and, with its high bit clear, ends the number.
            value = (value << 7) | (byte & 0x7f);
            if ((byte & 0x80) == 0)
                return value;
        }
        return std::nullopt;
    }

  private:
    const Page& page_;
    std::size_t at_, end_;
};

std::size_t bigEndian16(const std::uint8_t* p) {
    return static_cast<std::size_t>(p[0]) << 8 | p[1];
}

// Page size and usable bytes per page from the file's header; the usual size when the header
// is not there to tell it.
std::pair<std::size_t, std::size_t> pageGeometry(const std::array<std::uint8_t, 100>& header,
                                                 bool haveHeader) {
    // The 16 bytes compared are the 15 visible characters and the terminating zero, which belongs
    // to the signature.
    if (!haveHeader || std::memcmp(header.data(), "SQLite format 3", 16) != 0)
        return {kDefaultPageSize, kDefaultPageSize};
    // The two-byte field cannot hold 65536, so the format writes 1 for it.
    std::size_t size = bigEndian16(&header[16]);
    if (size == 1)
        size = 65536;
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0)
        return {kDefaultPageSize, kDefaultPageSize};
    const std::size_t reserved = header[20];
    // The reserved bytes at the end of each page hold no cells, so cell bounds use what remains:
    // 4096 with 32 reserved leaves 4064.
    return {size, size > reserved + 480 ? size - reserved : size};
}

bool isTestId(const std::string& text) {
    if (text.empty() || text.size() > kLongestTestId)
        return false;
    for (const char c : text) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// One cell of a table leaf page as a score row, or nothing when it is no such row.
std::optional<ScoreRow> scoreRowAt(const Page& page, std::size_t cell, std::size_t usable) {
    Reader in(page, cell, usable);
    const auto payload = in.varint();
    const auto rowid = in.varint();
    // A payload over usable - 35 bytes would go on in overflow pages.
    if (!payload || !rowid || *payload > usable - 35 || *payload > usable - in.at())
        return std::nullopt;
    // The check above keeps recordEnd within the usable part of the page, and the reads below rely
    // on that.
    const std::size_t recordStart = in.at();
    const std::size_t recordEnd = recordStart + static_cast<std::size_t>(*payload);
    Reader header(page, recordStart, recordEnd);
    const auto headerBytes = header.varint();
    if (!headerBytes || *headerBytes > *payload)
        return std::nullopt;
    // The header's length includes the varint that states it, so its end is counted from
    // recordStart and not from the reader's position.
    const std::size_t headerEnd = recordStart + static_cast<std::size_t>(*headerBytes);
    std::vector<std::uint64_t> types;
    while (header.at() < headerEnd) {
        const auto type = header.varint();
        if (!type || types.size() == 4)
            return std::nullopt;
        types.push_back(*type);
    }
    // A last type that runs past the stated header end means that the bytes are not a proper
    // record, even when four types were read.
    if (types.size() != 4 || header.at() != headerEnd)
        return std::nullopt;
    std::array<std::string, 4> columns;
    unsigned nulls = 0;
    std::size_t at = headerEnd;
    for (std::size_t c = 0; c < 4; ++c) {
        const std::uint64_t type = types[c];
        if (type == 0) {
            // NULL takes no bytes in the record. The bit keeps it apart from an empty text, which
            // also leaves the column's string empty.
            nulls |= 1u << c;
            continue;
        }
        if (type < 13 || type % 2 == 0)
            return std::nullopt;  // a number or a blob: not a score row
        // Text types are the odd numbers from 13 up: type 23 is a text of (23 - 13) / 2 = 5 bytes.
        const std::size_t length = static_cast<std::size_t>((type - 13) / 2);
        if (length > recordEnd - at)
            return std::nullopt;
        columns[c].assign(reinterpret_cast<const char*>(&page[at]), length);
        at += length;
    }
    // The four values must fill the record exactly; bytes left over show that the lengths do not
    // belong to this payload.
    if (at != recordEnd || !isTestId(columns[0]))
        return std::nullopt;
    return ScoreRow{
        static_cast<std::int64_t>(*rowid), columns[0], columns[1], columns[2], columns[3], nulls};
}

// The score rows of one page when it is a table leaf page that parses.
void scanPage(const Page& page, std::size_t number, std::size_t usable,
              std::map<std::int64_t, ScoreRow>& found) {
    // On page 1 the file header comes before the page header, but cell offsets still count from
    // the start of the page.
    const std::size_t start = number == 1 ? kHeaderBytes : 0;
    if (usable < start + 8 || page[start] != kTableLeafPage)
        return;
    const std::size_t cells = bigEndian16(&page[start + 3]);
    const std::size_t pointers = start + 8;
    if (pointers + 2 * cells > usable)
        return;
    for (std::size_t i = 0; i < cells; ++i) {
        const std::size_t cell = bigEndian16(&page[pointers + 2 * i]);
        // An offset into the page header or the pointer array, or past the usable bytes, is damage
        // to this one pointer; the page's other cells are still tried.
        if (cell < pointers + 2 * cells || cell >= usable)
            continue;
        if (auto row = scoreRowAt(page, cell, usable))
            found.emplace(row->rowid, std::move(*row));
    }
}

}  // namespace

std::vector<ScoreRow> salvageScoreRows(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::array<std::uint8_t, 100> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    const auto [pageSize, usable] = pageGeometry(header, in.gcount() == 100);
    // Reading a file shorter than the header sets the stream's failure flags, which would make the
    // seek and later reads fail. gcount() is used before this point because it describes the last
    // read.
    in.clear();
    in.seekg(0);
    std::map<std::int64_t, ScoreRow> found;
    Page page(pageSize);
    for (std::size_t number = 1;; ++number) {
        in.read(reinterpret_cast<char*>(page.data()), static_cast<std::streamsize>(pageSize));
        if (static_cast<std::size_t>(in.gcount()) != pageSize)
            break;  // a page cut short holds no row whose bytes can be trusted
        scanPage(page, number, usable, found);
    }
    std::vector<ScoreRow> rows;
    rows.reserve(found.size());
    for (auto& entry : found)
        rows.push_back(std::move(entry.second));
    return rows;
}

bool addScoreRows(sqlite3* db, const std::vector<ScoreRow>& rows) {
    // IMMEDIATE takes the write lock before the first insert. If a transaction is already open on
    // db, this fails and returns without rolling that one back.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 "INSERT INTO TESTS (TestID, ID, Score, Date)"
                                 " VALUES (?1, ?2, ?3, ?4)",
                                 -1, &st, nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < rows.size(); ++i) {
        const ScoreRow& row = rows[i];
        const std::array<const std::string*, 4> values = {&row.testId, &row.learnerId, &row.score,
                                                          &row.date};
        for (int c = 0; c < 4; ++c) {
            const std::string& v = *values[static_cast<std::size_t>(c)];
            // Each parameter is bound again for each row, since sqlite3_reset() keeps old
            // bindings. SQLITE_STATIC makes no copy, which holds because rows outlives the step.
            if (row.nulls & (1u << c))
                sqlite3_bind_null(st, c + 1);
            else
                sqlite3_bind_text(st, c + 1, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    // A failed COMMIT can leave the transaction open, so it is rolled back just like a failed
    // insert; either all rows are added or none.
    if (!ok)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

}  // namespace miraty::progress
