/*
 * Decides whether a movie is a well-formed Qt resource bundle within fixed limits, answering with
 * a short reason, or an empty string when nothing is wrong. movieFileLayoutProblem looks at a file
 * on disk and reads only its header and tree nodes; movieBundleProblem takes the whole bundle in
 * memory and also checks names, stored data and zlib streams. Both start with readHeader, which
 * fills the Bundle that later steps rely on. The order matters: each step reads at offsets that an
 * earlier one has bounded.
 */
#include "platform/qt/movies/movie_bundle_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

namespace miraty::platform::qt {

namespace {

constexpr std::uint16_t kCompressedZlib = 0x01;
constexpr std::uint16_t kDirectory = 0x02;
constexpr std::uint16_t kCompressedZstd = 0x04;

// A read-only view that answers "out of bounds" instead of reading past the end.
struct View {
    // Not owned: the bytes must outlive the view.
    const std::uint8_t* bytes;
    std::size_t size;

    // Subtracts instead of adding, so a huge length cannot wrap around. With size 100, offset 96
    // and length 4 fit, length 5 does not.
    bool has(std::size_t offset, std::size_t length) const {
        return offset <= size && length <= size - offset;
    }
    // Big-endian and unchecked: the caller must have asked has() for these four bytes. The bytes
    // 00 00 01 02 give 258.
    std::uint32_t u32(std::size_t at) const {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
               std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
    }
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
    }
};

// What readHeader learns. The offsets count from the start of the file, and nodeCount bounds each
// node index used later.
struct Bundle {
    View view;
    // Defaults to the view's size, which works because view is declared, and so initialised,
    // first. The file check passes the real size instead.
    std::size_t size = view.size;  // the whole file's (the view may hold its header alone)
    int version = 0;
    std::size_t tree = 0, data = 0, names = 0;
    std::size_t nodeSize = 0;
    std::size_t nodeCount = 0;  // nodes that fit between the tree offset and the end
};

std::string readHeader(Bundle& b) {
    const View& v = b.view;
    if (!v.has(0, 20) || v.bytes[0] != 'q' || v.bytes[1] != 'r' || v.bytes[2] != 'e' ||
        v.bytes[3] != 's')
        return "no bundle header";
    // A value too large for int turns negative and is refused with the versions below 1.
    b.version = static_cast<int>(v.u32(4));
    if (b.version < 1 || b.version > 3)
        return "unknown bundle version " + std::to_string(b.version);
    if (b.version >= 3 && !v.has(0, 24))
        return "bundle header cut short";
    b.tree = v.u32(8);
    b.data = v.u32(12);
    b.names = v.u32(16);
    if (b.tree >= b.size || b.data >= b.size || b.names >= b.size)
        return "bundle header points past the end";
    // The checks read a node's first 14 bytes at most; from version 2 on a node is 8 bytes longer,
    // which matters only for the step from one node to the next.
    b.nodeSize = b.version >= 2 ? 22 : 14;
    // Rounds down, so a partial node at the end is not counted: 200 bytes with the tree at 24 and
    // nodes of 22 give 176 / 22 = 8.
    b.nodeCount = (b.size - b.tree) / b.nodeSize;
    if (b.nodeCount == 0)
        return "bundle has no tree";
    return {};
}

// A name is a 16-bit length, four bytes not looked at here, then that many 16-bit characters.
// Bounds are checked for each name, the characters only when lookedUp is set.
std::string checkName(const Bundle& b, std::uint32_t offset, bool lookedUp) {
    const View& v = b.view;
    const std::size_t at = b.names + offset;
    if (offset > v.size || !v.has(at, 6))
        return "name outside the bundle";
    const std::size_t length = v.u16(at);
    if (!v.has(at + 6, length * 2))
        return "name runs past the end";
    if (!lookedUp)
        return {};
    if (length == 0)
        return "empty name";
    // Only names of one or two characters can be "." or "..", so "..." passes; the loop clears the
    // mark at the first character that is no dot.
    bool dots = length <= 2;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint16_t c = v.u16(at + 6 + 2 * i);
        if (c == '/' || c == '\\' || c == 0)
            return "name with a path separator";
        dots = dots && c == '.';
    }
    return dots ? "name \".\" or \"..\"" : std::string();
}

// Inflates a zlib stream into nothing, counting; false when it is broken or too large.
bool inflatesWithin(const std::uint8_t* in, std::size_t length, std::size_t claimed) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(length);
    std::array<Bytef, 16384> out;
    std::size_t total = 0;
    int rc = Z_OK;
    // Goes on while total equals claimed, since the end of the stream may still be unread: with
    // 16384 bytes claimed, one pass can fill the buffer and the next find the end. Output past the
    // claim ends the loop after at most one more buffer.
    while (rc == Z_OK && total <= claimed) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        total += out.size() - z.avail_out;
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    // Both are needed: a stream that ends early and one that is cut off at the right size are
    // refused alike.
    return rc == Z_STREAM_END && total == claimed;
}

// The content size a zstd frame header announces (-1: none or no zstd frame).
long long zstdContentSize(const std::uint8_t* in, std::size_t length) {
    // Six bytes are the magic number, the descriptor and at least one byte more, so in[4] can be
    // read below.
    if (length < 6 || in[0] != 0x28 || in[1] != 0xB5 || in[2] != 0x2F || in[3] != 0xFD)
        return -1;
    const std::uint8_t descriptor = in[4];
    const int fcsFlag = descriptor >> 6;
    const bool singleSegment = descriptor & 0x20;
    const int dictFlag = descriptor & 0x03;
    // The size field follows a window byte, absent from single-segment frames, and a dictionary id
    // of 0, 1, 2 or 4 bytes.
    std::size_t at = 5 + (singleSegment ? 0 : 1) + std::array<int, 4>{0, 1, 2, 4}[dictFlag];
    const std::size_t fcsBytes =
        std::array<std::size_t, 4>{singleSegment ? 1u : 0u, 2, 4, 8}[fcsFlag];
    if (fcsBytes == 0 || at + fcsBytes > length)
        return -1;
    unsigned long long value = 0;
    for (std::size_t i = 0; i < fcsBytes; ++i)
        value |= static_cast<unsigned long long>(in[at + i]) << (8 * i);
    // The two-byte form stores the size less 256. Descriptor 0x60 means single segment, no
    // dictionary id and two size bytes at offset 5; there 00 01 reads as 256, little-endian, and
    // gives 512.
    if (fcsBytes == 2)
        value += 256;
    // Capped one above the limit, so that a huge size neither turns negative, which would read as
    // "none", nor passes the caller's limit.
    return value > kMaxEntryBytes ? static_cast<long long>(kMaxEntryBytes) + 1
                                  : static_cast<long long>(value);
}

// A file node's data: where its bytes lie and how large they unpack.
struct FileData {
    std::size_t begin = 0, end = 0;  // the length field and the stored bytes
    std::uint16_t flags = 0;
    std::size_t unpacked = 0;
};

// Fills file from a 32-bit length and the bytes after it. For plain files the unpacked size is the
// stored length; compressed ones announce theirs, and that claim is what the limit is held
// against.
std::string readData(const Bundle& b, std::uint16_t flags, std::uint32_t offset, FileData& file) {
    const View& v = b.view;
    const std::size_t at = b.data + offset;
    if (offset > v.size || !v.has(at, 4))
        return "file data outside the bundle";
    const std::size_t length = v.u32(at);
    if (!v.has(at + 4, length))
        return "file data runs past the end";
    file = {at, at + 4 + length, flags, length};
    const std::uint8_t* content = v.bytes + at + 4;
    if (flags & kCompressedZlib) {
        if (length < 4)
            return "compressed file cut short";
        // A zlib entry begins with its unpacked size in four big-endian bytes, ahead of the stream
        // itself.
        file.unpacked = View{content, 4}.u32(0);
    } else if (flags & kCompressedZstd) {
        const long long claimed = zstdContentSize(content, length);
        if (claimed < 0)
            return "compressed file without its size";
        file.unpacked = static_cast<std::size_t>(claimed);
    }
    return file.unpacked > kMaxEntryBytes ? "file too large" : std::string();
}

// Walks the tree from the root, checking every node and name, and gathers the files' data.
std::string readTree(const Bundle& b, std::vector<FileData>& files) {
    const View& v = b.view;
    // One mark per node that fits. Marking a child before it is queued stops loops and shared
    // subtrees, and the root is marked from the start, so no folder can list it.
    std::vector<bool> seen(b.nodeCount, false);
    std::vector<std::size_t> pending = {0};
    seen[0] = true;
    std::size_t reached = 1;
    while (!pending.empty()) {
        const std::size_t index = pending.back();
        pending.pop_back();
        // In bounds for each index below nodeCount, which is why a folder's range is checked
        // before its children are queued.
        const std::size_t at = b.tree + index * b.nodeSize;
        const std::uint16_t flags = v.u16(at + 4);
        if (flags & ~(kCompressedZlib | kDirectory | kCompressedZstd))
            return "node with unknown flags";
        // The root's name is never looked up, but it must still lie inside the bundle.
        if (std::string why = checkName(b, v.u32(at), index != 0); !why.empty())
            return why;
        if (!(flags & kDirectory)) {
            if (index == 0)
                return "the bundle's root is no folder";
            if ((flags & kCompressedZlib) && (flags & kCompressedZstd))
                return "node compressed twice";
            FileData file;
            if (std::string why = readData(b, flags, v.u32(at + 10), file); !why.empty())
                return why;
            files.push_back(file);
            continue;
        }
        if (flags != kDirectory)
            return "compressed folder";
        // A folder holds its child count and the index of its first child; the children lie side
        // by side in the tree.
        const std::size_t count = v.u32(at + 6);
        const std::size_t first = v.u32(at + 10);
        if (first > b.nodeCount || count > b.nodeCount - first)
            return "folder entries outside the tree";
        // reached counts the root and stays within the limit, so this cannot go below zero.
        // Checked before the loop, it also bounds the queue.
        if (count > kMaxBundleEntries - reached)
            return "more than " + std::to_string(kMaxBundleEntries) + " entries";
        reached += count;
        for (std::size_t child = first; child < first + count; ++child) {
            if (seen[child])
                return "tree node reached twice";
            seen[child] = true;
            pending.push_back(child);
        }
    }
    return {};
}

// Files whose bytes overlap would let one small stream count as many large files; together the
// files may unpack to at most kMaxBundleBytes, the zlib ones to kMaxInflatedBytes, so the
// inflating below is bounded in time.
std::string checkSharing(std::vector<FileData>& files) {
    // Once sorted by start, comparing neighbours is enough. A file at 100 with 20 stored bytes
    // ends at 124 with its length field, so the next may start at 124 but not at 123. Two nodes
    // naming the same data share a start and are refused too.
    std::sort(files.begin(), files.end(),
              [](const FileData& a, const FileData& z) { return a.begin < z.begin; });
    std::size_t total = 0, inflated = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0 && files[i].begin < files[i - 1].end)
            return "files sharing data";
        total += files[i].unpacked;
        // Tested after each addition, and each file is already within kMaxEntryBytes, so the sum
        // cannot grow far past the limit.
        if (total > kMaxBundleBytes)
            return "files larger than " + std::to_string(kMaxBundleBytes >> 20) + " MiB together";
        if (files[i].flags & kCompressedZlib)
            inflated += files[i].unpacked;
        if (inflated > kMaxInflatedBytes)
            return "zlib files larger than " + std::to_string(kMaxInflatedBytes >> 20) +
                   " MiB together";
    }
    return {};
}

// The costly step, so it runs last, after checkSharing has limited how much there is to inflate.
std::string checkStreams(const View& v, const std::vector<FileData>& files) {
    for (const FileData& file : files) {
        if (!(file.flags & kCompressedZlib))
            continue;
        // Skips the length field and the announced size, four bytes each; readData made sure that
        // both are there.
        const std::size_t stream = file.begin + 8;
        if (!inflatesWithin(v.bytes + stream, file.end - stream, file.unpacked))
            return "compressed file broken";
    }
    return {};
}

// Reads exactly size bytes at offset; false when the file has fewer.
bool readAt(int fd, std::vector<std::uint8_t>& into, std::size_t offset, std::size_t size) {
    into.resize(size);
    std::size_t got = 0;
    while (got < size) {
        // pread may give fewer bytes than asked, so the loop goes on from got. A result of 0 means
        // the file ended early.
        const ssize_t n =
            ::pread(fd, into.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The tree's shape alone: folders' entries inside the tree, no node reached twice, at most
// kMaxBundleEntries, every file's data starting inside the file.
std::string checkTreeShape(const Bundle& b, std::size_t fileSize, const View& nodes,
                           std::size_t nodesRead) {
    std::vector<bool> seen(nodesRead, false);
    std::vector<std::size_t> pending{0};
    seen[0] = true;
    std::size_t reached = 1;
    while (!pending.empty()) {
        // nodes starts at the tree itself, so b.tree is not added here, unlike in readTree.
        const std::size_t at = pending.back() * b.nodeSize;
        const bool root = pending.back() == 0;
        pending.pop_back();
        const std::uint16_t flags = nodes.u16(at + 4);
        if (!(flags & kDirectory)) {
            if (root)
                return "the bundle's root is no folder";
            // Only the place of the length field is checked, as the data has not been read.
            if (b.data + nodes.u32(at + 10) + 4 > fileSize)
                return "file data outside the bundle";
            continue;
        }
        const std::size_t count = nodes.u32(at + 6);
        const std::size_t first = nodes.u32(at + 10);
        if (first > b.nodeCount || count > b.nodeCount - first)
            return "folder entries outside the tree";
        // The second test keeps each queued index inside the nodes that were read, which can be
        // fewer than the file holds.
        if (count > kMaxBundleEntries - reached || first + count > nodesRead)
            return "more than " + std::to_string(kMaxBundleEntries) + " entries";
        reached += count;
        for (std::size_t child = first; child < first + count; ++child) {
            if (seen[child])
                return "tree node reached twice";
            seen[child] = true;
            pending.push_back(child);
        }
    }
    return {};
}

}  // namespace

// With layout false only opening the file and its size are checked. Paths after a successful open
// meet at the close below, so a new check should set why rather than return.
std::string movieFileLayoutProblem(const std::string& path, bool layout) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "the file cannot be read";
    struct stat info {};
    std::string why;
    std::vector<std::uint8_t> header, nodes;
    if (::fstat(fd, &info) != 0) {
        why = "the file cannot be read";
    } else if (static_cast<std::size_t>(info.st_size) > kMaxBundleFileBytes) {
        why = "larger than " + std::to_string(kMaxBundleFileBytes >> 20) + " MiB";
    } else if (layout) {
        const auto size = static_cast<std::size_t>(info.st_size);
        // Only the header's 24 bytes are read, and checked against the file's size.
        readAt(fd, header, 0, std::min<std::size_t>(size, 24));
        Bundle b{View{header.data(), header.size()}, size};
        why = readHeader(b);
        // Caps what is read from a large file, whatever its tree offset leaves room for. After a
        // good header nodeCount is at least 1, so the root is among the nodes read.
        const std::size_t nodesRead = std::min(b.nodeCount, kMaxBundleEntries + 1);
        if (why.empty() && !readAt(fd, nodes, b.tree, nodesRead * b.nodeSize))
            why = "the file cannot be read";
        if (why.empty())
            why = checkTreeShape(b, size, View{nodes.data(), nodes.size()}, nodesRead);
    }
    ::close(fd);
    return why;
}

// The bytes are only borrowed for the call. The first problem found is the one told.
std::string movieBundleProblem(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes)
        return "no bundle header";
    Bundle b{View{bytes, size}};
    if (std::string why = readHeader(b); !why.empty())
        return why;
    std::vector<FileData> files;
    if (std::string why = readTree(b, files); !why.empty())
        return why;
    if (std::string why = checkSharing(files); !why.empty())
        return why;
    return checkStreams(b.view, files);
}

}  // namespace miraty::platform::qt
