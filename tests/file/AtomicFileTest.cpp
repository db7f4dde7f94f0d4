// writeFileAtomically and readWholeFile, with the failures that matter
// injected for real: a read-only folder, a full file system, a file held
// open by another handle, a read-only file. After every failure the target
// must be byte for byte as it was and no temporary file may be left.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "file/AtomicFile.h"
#include "file/AtomicTestSupport.h"
#include "support/TestFiles.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cobranth {
namespace {

namespace fs = std::filesystem;
using testing::failureName;
using testing::leftovers;
using testing::TempDir;

TEST(AtomicWrite, ReplacesOrCreatesTheTargetWithExactlyTheBytes) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::string after;
    };
    // A `before` of nullopt means the target does not exist yet, while "" puts an empty file there
    // first. The explicit length 6 keeps the bytes after the NUL, where a plain C string would end
    // at "a"; the \r\n and 0x1A beside it would reveal a write in text mode.
    const Case cases[] = {
        {"pool.xml", "<old/>\r\n", "<?xml version=\"1.0\"?>\r\n<cells/>"},
        {"new.xml", std::nullopt, "<cells/>"},
        {"状态池 备份.xml", "old", "\xD7\xB4\xCC\xAC\xB3\xD8"},
        {"empty.xml", "something", ""},
        {"zeros.bin", "", std::string("a\0\r\n\x1A\xFF", 6)},
        {"large.xml", "small", testing::patterned(30u << 20, 'a')},
    };
    // All cases share one folder, so the leftovers check in each round would also find a temporary
    // file from an earlier one.
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path target = dir.file(c.name);
        if (c.before) testing::writeBytes(target, *c.before);
        FileError reason;
        EXPECT_TRUE(writeFileAtomically(target, c.after, &reason)) << reason.reason;
        // Compared inside EXPECT_TRUE, so a mismatch does not print 30 MiB of content.
        EXPECT_TRUE(testing::readBytes(target) == c.after);
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
    }
}

TEST(AtomicWrite, FailsWithAReasonWhenTheFolderIsMissingOrTheTargetIsAFolder) {
    TempDir dir;
    fs::path inMissing = dir.file("missing/pool.xml");
    FileError reason;
    EXPECT_FALSE(writeFileAtomically(inMissing, "x", &reason));
    EXPECT_STREQ(failureName(reason.failure), "NotFound");
    EXPECT_NE(reason.reason.find("pool.xml"), std::string::npos) << reason.reason;
    EXPECT_FALSE(reason.systemText.empty());
    // The save must not create the missing parent folder on its way to failing.
    EXPECT_FALSE(fs::exists(dir.file("missing")));

    fs::path folder = dir.file("pool.xml");
    fs::create_directory(folder);
    // With a file inside, the test can tell a folder left alone from one that was removed and made
    // again.
    testing::writeBytes(folder / "inner", "kept");
    // Cleared so that the checks below see what the second save reports, not the NotFound of the
    // first.
    reason = {};
    EXPECT_FALSE(writeFileAtomically(folder, "x", &reason));
    EXPECT_STREQ(failureName(reason.failure), "NotAFile");
    EXPECT_NE(reason.reason.find("pool.xml"), std::string::npos) << reason.reason;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(testing::readBytes(folder / "inner"), "kept");
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
}

TEST(ReadWholeFile, ReadsEveryByteAndRefusesWhatIsNoRegularFile) {
    TempDir dir;
    // The length 9 carries the literal past its NUL: three characters of "<a>", the NUL, \r, \n
    // and three more bytes.
    std::string bytes = std::string("<a>\0\r\n\xD7\xB4\x1A", 9) + testing::patterned(200000, 'x');
    fs::path file = dir.write("状态池.xml", bytes);
    std::string content = "stale";
    FileError reason;
    ASSERT_TRUE(readWholeFile(file, content, &reason)) << reason.reason;
    EXPECT_TRUE(content == bytes);

    // `content` still holds the long text of the read before, so an empty file must clear it. This
    // call also leaves out the reason on a read that succeeds.
    ASSERT_TRUE(readWholeFile(dir.write("empty.xml", ""), content));
    EXPECT_EQ(content, "");

    // Memory handed over from an earlier read brings none of its bytes,
    // whether it is larger than the file or smaller.
    for (const std::string& before : {bytes + bytes, std::string("ab")}) {
        // The read takes a pointer to memory it may change, and the list's elements are const, so
        // each round hands over a copy.
        std::string room = before;
        content = "stale";
        ASSERT_TRUE(readWholeFile(file, content, &reason, nullptr, kMaxFileBytes, &room));
        EXPECT_TRUE(content == bytes);
    }

    fs::create_directory(dir.file("folder.xml"));
    const struct {
        fs::path file;
        FileFailure failure;
    } bad[] = {
        {dir.file("missing.xml"), FileFailure::NotFound},
        {dir.file("no/such/folder.xml"), FileFailure::NotFound},
        {dir.file("folder.xml"), FileFailure::NotAFile},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.file.u8string());
        content = "kept";
        reason = {};
        FileStamp stamp;
        // Set to true beforehand, so the last check of the round proves that a failed read clears
        // it and does not merely find a default value.
        stamp.valid = true;
        // Spare memory is offered to the failing reads too: `content` must stay "kept" even then.
        std::string room = "room";
        EXPECT_FALSE(readWholeFile(c.file, content, &reason, &stamp, kMaxFileBytes, &room));
        EXPECT_EQ(content, "kept");
        EXPECT_STREQ(failureName(reason.failure), failureName(c.failure));
        EXPECT_NE(reason.reason.find(c.file.filename().u8string()), std::string::npos)
            << reason.reason;
        EXPECT_FALSE(stamp.valid);
    }
    EXPECT_FALSE(readWholeFile(dir.file("missing.xml"), content));  // reason is optional
}

#ifndef _WIN32

TEST(AtomicWrite, KeepsThePermissionBitsOfTheFileItReplaces) {
    TempDir dir;
    fs::path target = dir.write("pool.xml", "old");
    // 0640 is neither the usual 0644 of a new file nor the 0600 of a private temporary one, so a
    // replacement that kept its own mode would be noticed.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(target, "new"));
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(AtomicWriteFailure, ReadOnlyFolderLeavesTheTargetAsItWas) {
    TempDir dir;
    fs::path folder = dir.file("ro");
    // Declared after `dir` and so destroyed before it, while the folder it is mounted on still
    // exists. Whether it holds a value also tells the checks below which way the folder was
    // closed.
    std::optional<testing::ScopedTmpfs> mount;
    if (geteuid() == 0) {
        // Permission bits do not stop root; only a read-only mount does.
        mount.emplace(folder, "size=1m");
        if (!mount->mounted()) GTEST_SKIP() << "running as root but cannot mount a tmpfs";
    } else {
        fs::create_directory(folder);
    }
    fs::path target = folder / "pool.xml";
    // The old file has to be written while the folder still accepts it, before either branch below
    // closes it.
    testing::writeBytes(target, "<cells>old</cells>");
    if (mount) {
        ASSERT_TRUE(mount->remountReadOnly());
    } else {
        // 0555 leaves reading and searching allowed, so the target can still be compared
        // afterwards, but no entry can be added, renamed or removed.
        fs::permissions(folder, fs::perms(0555));
    }

    FileError reason;
    EXPECT_FALSE(writeFileAtomically(target, "<cells>new</cells>", &reason));
    // A read-only mount is the file's own state; a folder we may not write is
    // a missing permission.
    EXPECT_STREQ(failureName(reason.failure), mount ? "ReadOnly" : "AccessDenied");
    EXPECT_NE(reason.reason.find("pool.xml"), std::string::npos) << reason.reason;
    EXPECT_EQ(testing::readBytes(target), "<cells>old</cells>");
    EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
    // Without the write bit an ordinary user could not delete pool.xml from the folder when
    // cleaning up.
    if (!mount) fs::permissions(folder, fs::perms(0755));
}

TEST(AtomicWriteFailure, FullFileSystemLeavesTheTargetAsItWas) {
    TempDir dir;
    fs::path folder = dir.file("tiny");
    testing::ScopedTmpfs mount(folder, "size=64k");
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    fs::path target = folder / "pool.xml";
    const std::string old = testing::patterned(20000, 'o');
    testing::writeBytes(target, old);

    // Both sizes would fit on their own; together with the old file the
    // second does not, which is the case a write in place would get wrong.
    for (std::size_t size : {std::size_t(200000), std::size_t(50000)}) {
        // The mount holds 65536 bytes. 200000 is too much by itself; 50000 would fit alone, but
        // beside the 20000 of the old file it makes 70000.
        SCOPED_TRACE(size);
        FileError reason;
        EXPECT_FALSE(writeFileAtomically(target, testing::patterned(size, 'n'), &reason));
        EXPECT_STREQ(failureName(reason.failure), "DiskFull");
        EXPECT_NE(reason.reason.find("pool.xml"), std::string::npos) << reason.reason;
        EXPECT_FALSE(reason.systemText.empty());
        EXPECT_TRUE(testing::readBytes(target) == old);
        EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
    }
    // And the space a failed write took is given back.
    EXPECT_TRUE(writeFileAtomically(target, testing::patterned(30000, 'n')));
}

#else  // _WIN32: sharing and the read-only attribute exist only there.

// Share mode 0 makes other opens for reading, writing or deleting fail until the handle is closed.
// The file must exist, and the caller checks for INVALID_HANDLE_VALUE and closes the handle.
HANDLE holdWithoutSharing(const fs::path& file) {
    return CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST(AtomicWriteFailure, FileHeldOpenWithoutSharingFailsAfterTheRetries) {
    TempDir dir;
    fs::path target = dir.write("pool.xml", "old");
    HANDLE holder = holdWithoutSharing(target);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    FileError reason;
    EXPECT_FALSE(writeFileAtomically(target, "new", &reason));
    EXPECT_STREQ(failureName(reason.failure), "Busy");
    EXPECT_NE(reason.reason.find("pool.xml"), std::string::npos) << reason.reason;
    EXPECT_FALSE(reason.systemText.empty());
    // And a read through it fails the same way, at once.
    std::string content = "kept";
    reason = {};
    EXPECT_FALSE(readWholeFile(target, content, &reason));
    EXPECT_STREQ(failureName(reason.failure), "Busy");
    EXPECT_EQ(content, "kept");
    // Closed only now, so the handle outlasts every retry of the save, yet before readBytes, which
    // could not open the file either.
    CloseHandle(holder);
    EXPECT_EQ(testing::readBytes(target), "old");
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
}

TEST(AtomicWriteFailure, FileReleasedDuringTheRetriesIsWritten) {
    TempDir dir;
    fs::path target = dir.write("pool.xml", "old");
    HANDLE holder = holdWithoutSharing(target);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The 300 ms must end before the save gives up: if its retries together last less than that,
    // the save fails and so does this test.
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CloseHandle(holder);
    });
    FileError reason;
    // EXPECT and not ASSERT: an early return would skip the join, and destroying a thread that is
    // still joinable ends the whole process.
    EXPECT_TRUE(writeFileAtomically(target, "new", &reason)) << reason.reason;
    release.join();
    EXPECT_EQ(testing::readBytes(target), "new");
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
}

TEST(AtomicWriteFailure, ReadOnlyFileFailsAndKeepsItsAttribute) {
    TempDir dir;
    fs::path target = dir.write("pool.xml", "old");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    FileError reason;
    EXPECT_FALSE(writeFileAtomically(target, "new", &reason));
    EXPECT_STREQ(failureName(reason.failure), "ReadOnly");
    EXPECT_NE(reason.reason.find("pool.xml"), std::string::npos) << reason.reason;
    // Checked before the test itself takes the attribute off, which it does because Windows does
    // not let DeleteFile remove a read-only file.
    EXPECT_NE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(testing::readBytes(target), "old");
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
}

TEST(AtomicWrite, KeepsTheAttributesOfTheFileItReplaces) {
    TempDir dir;
    fs::path target = dir.write("pool.xml", "old");
    // A newly created file is not hidden by default, so finding the attribute afterwards shows
    // that it was carried over to the replacement.
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(writeFileAtomically(target, "new"));
    // Only the one bit is tested, since the file may have others set, such as the archive
    // attribute.
    EXPECT_NE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(testing::readBytes(target), "new");
}

#endif

}  // namespace
}  // namespace cobranth
