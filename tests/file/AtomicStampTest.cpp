// The stamp a read takes and the lost-update check a save makes with it:
// another program that saved the file between our read and our save keeps
// its bytes, however it saved (a rename over the file, a rewrite in place of
// the same size, even one that puts the old time stamp back). And the size
// limits: a file over the limit is refused before it is read, or as soon as
// it grows past it; content over the limit is never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string_view>

#include "file/AtomicTestSupport.h"
#include "support/TestFiles.h"
#include "file/AtomicFile.h"
#include "file/StampCheck.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#endif

namespace cobranth {
namespace {

namespace fs = std::filesystem;
using testing::failureName;
using testing::leftovers;
using testing::TempDir;

// ---- What another program does to the file ---------------------------------

void rewriteInPlace(const fs::path& file, const std::string& bytes) {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void replaceByRename(const fs::path& file, const std::string& bytes) {
    fs::path side = file;
    side += ".theirs";
    testing::writeBytes(side, bytes);
#ifdef _WIN32
    MoveFileExW(side.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
#else
    rename(side.c_str(), file.c_str());
#endif
}

// The modification time at full precision, to put back after a rewrite: what
// a file system with coarse time stamps would show anyway.
#ifdef _WIN32
using FileTime = FILETIME;
FileTime modifiedTime(const fs::path& file) {
    FILETIME time{};
    HANDLE handle = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    GetFileTime(handle, nullptr, nullptr, &time);
    CloseHandle(handle);
    return time;
}
void setModifiedTime(const fs::path& file, const FileTime& time) {
    HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    SetFileTime(handle, nullptr, nullptr, &time);
    CloseHandle(handle);
}
FileTime anHourAgo() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value{};
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    value.QuadPart -= 3600ull * 10000000;
    return FILETIME{value.LowPart, value.HighPart};
}
#else
using FileTime = timespec;
FileTime modifiedTime(const fs::path& file) {
    struct stat info {};
    stat(file.c_str(), &info);
    return info.st_mtim;
}
void setModifiedTime(const fs::path& file, const FileTime& time) {
    const timespec times[2] = {time, time};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
}
FileTime anHourAgo() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec -= 3600;
    return now;
}
#endif

// ---- The lost-update check --------------------------------------------------

const std::string kOurs = testing::patterned(3000, 'o');
const std::string kTheirs = testing::patterned(3000, 'T');  // the same size as ours

struct OtherWriter {
    const char* what;
    bool oldFile;  // last modified long before our read: the time alone tells
    std::function<void(const fs::path&)> act;
};

const OtherWriter kOtherWriters[] = {
    {"replaced by rename", false, [](const fs::path& f) { replaceByRename(f, "<theirs/>"); }},
    {"replaced by rename, same size", false,
     [](const fs::path& f) { replaceByRename(f, kTheirs); }},
    {"rewritten in place, same size", false, [](const fs::path& f) { rewriteInPlace(f, kTheirs); }},
    {"rewritten in place, time put back", false,
     [](const fs::path& f) {
         FileTime before = modifiedTime(f);
         rewriteInPlace(f, kTheirs);
         setModifiedTime(f, before);
     }},
    {"old file rewritten in place", true, [](const fs::path& f) { rewriteInPlace(f, kTheirs); }},
    // cp -p, rsync -t --inplace, a restore: only the change time tells.
    {"old file rewritten in place, time put back", true,
     [](const fs::path& f) {
         FileTime before = modifiedTime(f);
         rewriteInPlace(f, kTheirs);
         setModifiedTime(f, before);
     }},
    {"old file replaced by rename", true, [](const fs::path& f) { replaceByRename(f, kTheirs); }},
    {"removed", false, [](const fs::path& f) { fs::remove(f); }},
};

TEST(LostUpdate, ASaveOverAFileAnotherProgramChangedIsRefused) {
    for (const OtherWriter& other : kOtherWriters) {
        SCOPED_TRACE(other.what);
        TempDir dir;
        fs::path target = dir.write("pool.xml", kOurs);
        if (other.oldFile) setModifiedTime(target, anHourAgo());
        std::string content;
        FileStamp stamp;
        ASSERT_TRUE(readWholeFile(target, content, nullptr, &stamp));
        // A file modified a moment ago needs its bytes compared whatever else it shows.
        EXPECT_EQ(stamp.modifiedRecently, !other.oldFile);
        EXPECT_TRUE(stamp.contentHashed);
        other.act(target);
        std::error_code ec;
        const std::string after = fs::exists(target, ec) ? testing::readBytes(target) : "";

        FileError error;
        EXPECT_FALSE(writeFileAtomically(target, "<mine/>", &error, &stamp));
        EXPECT_STREQ(failureName(error.failure), "Changed");
        EXPECT_NE(error.reason.find("pool.xml"), std::string::npos) << error.reason;
        EXPECT_NE(error.reason.find("changed"), std::string::npos) << error.reason;
        EXPECT_EQ(fs::exists(target, ec), !after.empty());
        if (!after.empty()) {
            EXPECT_TRUE(testing::readBytes(target) == after);
        }
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
    }
}

TEST(LostUpdate, AnUnchangedFileSavesWithItsStampAgainAndAgain) {
    for (bool oldFile : {false, true}) {
        SCOPED_TRACE(oldFile ? "old file" : "fresh file");
        TempDir dir;
        fs::path target = dir.write("pool.xml", kOurs);
        if (oldFile) setModifiedTime(target, anHourAgo());
        for (int round = 0; round < 3; ++round) {
            std::string content;
            FileStamp stamp;
            FileError error;
            ASSERT_TRUE(readWholeFile(target, content, &error, &stamp)) << error.reason;
            ASSERT_TRUE(stamp.valid);
            const std::string next = testing::patterned(2000 + round, char('a' + round));
            EXPECT_TRUE(writeFileAtomically(target, next, &error, &stamp)) << error.reason;
            EXPECT_TRUE(testing::readBytes(target) == next);
        }
        // A stamp that was never taken asks for no check.
        EXPECT_TRUE(writeFileAtomically(target, "<any/>", nullptr, nullptr));
        FileStamp none;
        EXPECT_TRUE(writeFileAtomically(target, "<none/>", nullptr, &none));
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
    }
}

// A change time that moved is no proof of an edit: an attribute change
// moves it too. The bytes are compared, and the same bytes let the save go.
TEST(LostUpdate, AnAttributeChangeAloneDoesNotRefuseTheSave) {
    TempDir dir;
    fs::path target = dir.write("pool.xml", kOurs);
    setModifiedTime(target, anHourAgo());
    std::string content;
    FileStamp stamp;
    ASSERT_TRUE(readWholeFile(target, content, nullptr, &stamp));
    ASSERT_FALSE(stamp.modifiedRecently);
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(target.c_str());
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), attributes ^ FILE_ATTRIBUTE_ARCHIVE));
#else
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
#endif
    FileStamp now;
    ASSERT_TRUE(readWholeFile(target, content, nullptr, &now));
    if (now.changed != 0) {
        EXPECT_NE(now.changed, stamp.changed) << "the change time did not move";
    }
    FileError error;
    EXPECT_TRUE(writeFileAtomically(target, "<mine/>", &error, &stamp)) << error.reason;
    EXPECT_EQ(testing::readBytes(target), "<mine/>");
}

TEST(FileStamp, DescribesTheFileAsItWasRead) {
    TempDir dir;
    fs::path first = dir.write("first.xml", kOurs);
    fs::path second = dir.write("second.xml", kOurs);
    std::string content;
    FileStamp a, again, b;
    ASSERT_TRUE(readWholeFile(first, content, nullptr, &a));
    ASSERT_TRUE(readWholeFile(first, content, nullptr, &again));
    ASSERT_TRUE(readWholeFile(second, content, nullptr, &b));
    EXPECT_TRUE(a.valid);
    EXPECT_EQ(a.size, kOurs.size());
    EXPECT_TRUE(a == again);
    EXPECT_TRUE(a != b);  // same bytes, another file
    EXPECT_NE(a.fileId, b.fileId);

    ASSERT_TRUE(writeFileAtomically(first, kOurs));  // the same bytes, a new file
    FileStamp saved;
    ASSERT_TRUE(readWholeFile(first, content, nullptr, &saved));
    EXPECT_TRUE(a != saved);
}

// ---- The content hash -------------------------------------------------------

// The read hashes its pieces as they come and the check hashes the file in
// pieces of its own: both must give what the whole bytes give.
TEST(ContentHash, TheSameBytesHashAlikeHoweverTheyAreCut) {
    const std::string bytes = testing::patterned(70000, 'h');
    std::minstd_rand random(7);
    for (std::size_t size : {0, 1, 7, 8, 31, 32, 33, 63, 64, 65, 100, 1000, 70000}) {
        const std::string_view whole(bytes.data(), size);
        for (std::size_t most : {1, 3, 8, 31, 32, 33, 200}) {
            atomic::ContentHash pieces;
            for (std::size_t at = 0; at < size;) {
                const std::size_t piece = std::min(size - at, random() % (most + 1));
                pieces.add(whole.data() + at, piece);
                at += piece;
            }
            EXPECT_EQ(pieces.value(), atomic::hashOf(whole)) << size << " in pieces of " << most;
        }
    }
}

TEST(ContentHash, AnyChangedByteOrLengthChangesTheHash) {
    std::set<std::uint64_t> seen;
    for (std::size_t size = 0; size <= 80; ++size) {
        // Zero bytes of every length: only the length tells them apart.
        EXPECT_TRUE(seen.insert(atomic::hashOf(std::string(size, '\0'))).second) << size;
    }
    const std::string bytes = testing::patterned(97, 'c');
    const std::uint64_t base = atomic::hashOf(bytes);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (int bit : {0, 7}) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
            EXPECT_NE(atomic::hashOf(changed), base) << "byte " << at << ", bit " << bit;
        }
        std::string swapped = bytes;  // two bytes trade places
        std::swap(swapped[at], swapped[(at + 8) % bytes.size()]);
        if (swapped != bytes) {
            EXPECT_NE(atomic::hashOf(swapped), base) << "byte " << at;
        }
    }
}

TEST(ContentHash, TheReadTakesTheHashOfTheBytesItGives) {
    TempDir dir;
    for (std::size_t size :
         {std::size_t{0}, std::size_t{5}, std::size_t{65536 + 37}, std::size_t{3 * 65536}}) {
        const std::string bytes = testing::patterned(size, 'r');
        const fs::path file = dir.write("fresh.xml", bytes);  // a moment ago: hashed
        std::string content;
        FileStamp stamp;
        ASSERT_TRUE(readWholeFile(file, content, nullptr, &stamp));
        ASSERT_TRUE(content == bytes);
        EXPECT_TRUE(stamp.contentHashed);
        EXPECT_EQ(stamp.contentHash, atomic::hashOf(bytes)) << size;
    }
}

// ---- Size limits ------------------------------------------------------------

TEST(ReadLimit, AFileOverTheLimitIsRefusedBeforeItIsRead) {
    TempDir dir;
    const struct {
        std::size_t size;
        std::size_t limit;
        bool fits;
    } cases[] = {
        {1000, 999, false}, {1000, 1000, true}, {0, 0, true}, {1, 0, false}, {70000, 65536, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
        const std::string bytes = testing::patterned(c.size, 'r');
        fs::path file = dir.write("pool.xml", bytes);
        std::string content = "kept";
        FileError error;
        FileStamp stamp;
        EXPECT_EQ(readWholeFile(file, content, &error, &stamp, c.limit), c.fits) << error.reason;
        EXPECT_TRUE(content == (c.fits ? bytes : "kept"));
        EXPECT_EQ(stamp.valid, c.fits);
        if (!c.fits) {
            EXPECT_STREQ(failureName(error.failure), "TooLarge");
            EXPECT_NE(error.reason.find("pool.xml"), std::string::npos) << error.reason;
        }
    }
    // 2.5 GB, sparse: refused at once, with nothing read into memory.
    fs::path huge = dir.file("huge.xml");
    testing::writeBytes(huge, "<");
    fs::resize_file(huge, 2560ull << 20);
    std::string content = "kept";
    FileError error;
    EXPECT_FALSE(readWholeFile(huge, content, &error));
    EXPECT_STREQ(failureName(error.failure), "TooLarge");
    EXPECT_EQ(content, "kept");
}

// A file whose size says nothing of its content (as one still being written
// looks): /proc reports 0 bytes and reads more.
TEST(ReadLimit, AFileThatGrowsPastTheLimitWhileReadIsRefused) {
#ifdef _WIN32
    if (!testing::underWine()) GTEST_SKIP() << "needs /proc, under Wine";
    const fs::path file = L"Z:\\proc\\self\\status";
#else
    const fs::path file = "/proc/self/status";
#endif
    std::string whole;
    FileError error;
    ASSERT_TRUE(readWholeFile(file, whole, &error)) << error.reason;
    ASSERT_GT(whole.size(), 200u);
    EXPECT_EQ(whole.compare(0, 5, "Name:"), 0);
    std::string content = "kept";
    EXPECT_FALSE(readWholeFile(file, content, &error, nullptr, 100));
    EXPECT_STREQ(failureName(error.failure), "TooLarge");
    EXPECT_NE(error.reason.find("while being read"), std::string::npos) << error.reason;
    EXPECT_EQ(content, "kept");
}

// Reserved address space that may not be touched: a writer that looked at
// a single byte of it would crash the test.
class UntouchableBytes {
public:
    explicit UntouchableBytes(std::size_t size) : size_(size) {
#ifdef _WIN32
        data_ = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
#else
        data_ = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (data_ == MAP_FAILED) data_ = nullptr;
#endif
    }
    ~UntouchableBytes() {
        if (!data_) return;
#ifdef _WIN32
        VirtualFree(data_, 0, MEM_RELEASE);
#else
        munmap(data_, size_);
#endif
    }
    std::string_view view() const { return {static_cast<const char*>(data_), size_}; }
    bool valid() const { return data_ != nullptr; }

private:
    void* data_ = nullptr;
    std::size_t size_;
};

TEST(WriteLimit, ContentOverTheLimitIsRefusedUnwritten) {
    UntouchableBytes bytes(kMaxFileBytes + std::size_t{1});
    if (!bytes.valid()) GTEST_SKIP() << "cannot reserve 2 GB of address space";
    TempDir dir;
    fs::path target = dir.write("pool.xml", "<old/>");
    FileError error;
    EXPECT_FALSE(writeFileAtomically(target, bytes.view(), &error));
    EXPECT_STREQ(failureName(error.failure), "TooLarge");
    EXPECT_NE(error.reason.find("pool.xml"), std::string::npos) << error.reason;
    EXPECT_EQ(testing::readBytes(target), "<old/>");
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace cobranth
