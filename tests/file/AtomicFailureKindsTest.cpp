// Every failure a save can meet here, provoked for real, with the kind the
// window turns into its message: as root (no write bits, links that lead
// nowhere), as an ordinary user in a child that dropped root (a folder or
// file it may not write, an owner it cannot keep), under a file size limit,
// and in a foreign language. After each: the target byte for byte as it
// was, no temporary file left, a reason that names the file.
#include <gtest/gtest.h>

#include <optional>

#include "file/AtomicTestSupport.h"
#include "support/TestFiles.h"
#include "file/AtomicFile.h"

#ifndef _WIN32
#include <grp.h>
#include <locale.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace cobranth {
namespace {

namespace fs = std::filesystem;
using testing::failureName;
using testing::leftovers;
using testing::TempDir;

// What a failed save must leave behind, as one line per broken promise
// (empty when all held), so that a child process can report it too. No
// `before`: there was no file, and there must be none now.
std::string checkRefused(const fs::path& target, const std::optional<std::string>& before,
                         FileFailure expected, const FileError& error) {
    std::string problems;
    if (error.failure != expected)
        problems += std::string("failure ") + failureName(error.failure) + ", expected " +
                    failureName(expected) + " (" + error.reason + ")\n";
    if (error.reason.find(target.filename().u8string()) == std::string::npos)
        problems += "reason does not name the file: " + error.reason + "\n";
    if (!testing::isAscii(error.reason))
        problems += "reason is not English: " + error.reason + "\n";
    std::error_code ec;
    if (before ? testing::readBytes(target) != *before : fs::is_regular_file(target, ec))
        problems += "target changed\n";
    for (const std::string& name : leftovers(target.parent_path()))
        problems += "left behind: " + name + "\n";
    return problems;
}

#ifndef _WIN32

TEST(SaveFailureKinds, AsRootTheFileItselfCanRefuse) {
    TempDir dir;
    fs::path folder = dir.file("folder.xml");
    fs::create_directory(folder);
    fs::path noWriteBits = dir.write("readonly.xml", "<old/>");
    ASSERT_EQ(chmod(noWriteBits.c_str(), 0444), 0);
    fs::path dangling = dir.file("dangling.xml");
    fs::create_symlink("gone.xml", dangling);
    fs::path loop = dir.file("loop.xml");
    fs::create_symlink("loop2.xml", loop);
    fs::create_symlink("loop.xml", dir.file("loop2.xml"));
    fs::path toFolder = dir.file("to-folder.xml");
    fs::create_symlink("folder.xml", toFolder);

    const struct {
        const char* what;
        fs::path target;
        std::optional<std::string> before;
        FileFailure failure;
    } cases[] = {
        {"a folder", folder, std::nullopt, FileFailure::NotAFile},
        {"a missing folder", dir.file("none/pool.xml"), std::nullopt, FileFailure::NotFound},
        {"no write bits", noWriteBits, "<old/>", FileFailure::ReadOnly},
        {"a link to nothing", dangling, std::nullopt, FileFailure::NotFound},
        {"a loop of links", loop, std::nullopt, FileFailure::NotAFile},
        {"a link to a folder", toFolder, std::nullopt, FileFailure::NotAFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileError error;
        EXPECT_FALSE(writeFileAtomically(c.target, "<new/>", &error));
        EXPECT_EQ(checkRefused(c.target, c.before, c.failure, error), "");
    }
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_FALSE(fs::exists(dir.file("gone.xml")));
    EXPECT_TRUE(fs::is_directory(folder));
}

// A user and a group this machine need not know; a child takes them on.
constexpr uid_t kUser = 23456;
constexpr uid_t kOtherUser = 12345;

void becomeUser() {
    setgroups(0, nullptr);
    if (setgid(kUser) != 0 || setuid(kUser) != 0) _exit(3);
}

TEST(SaveFailureKinds, AsAUserWhatThePermissionsForbid) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to other users";
    TempDir dir;
    // A folder the user may not write, with the user's own file in it.
    fs::path closed = dir.file("closed");
    fs::create_directory(closed);
    fs::path inClosed = closed / "pool.xml";
    testing::writeBytes(inClosed, "<mine/>");
    ASSERT_EQ(chown(inClosed.c_str(), kUser, kUser), 0);
    // An open folder with files the user may not write or whose owner the
    // user cannot give a new file.
    fs::path open = dir.file("open");
    fs::create_directory(open);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    fs::path othersFile = open / "others.xml";
    testing::writeBytes(othersFile, "<others/>");
    ASSERT_EQ(chown(othersFile.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chmod(othersFile.c_str(), 0644), 0);
    fs::path sharedFile = open / "shared.xml";
    testing::writeBytes(sharedFile, "<shared/>");
    ASSERT_EQ(chown(sharedFile.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chmod(sharedFile.c_str(), 0666), 0);
    fs::path ownReadOnly = open / "own-readonly.xml";
    testing::writeBytes(ownReadOnly, "<own/>");
    ASSERT_EQ(chown(ownReadOnly.c_str(), kUser, kUser), 0);
    ASSERT_EQ(chmod(ownReadOnly.c_str(), 0444), 0);

    std::string report = testing::inChild([&] {
        becomeUser();
        const struct {
            const char* what;
            fs::path target;
            std::optional<std::string> before;
            FileFailure failure;
        } cases[] = {
            {"folder not writable", inClosed, "<mine/>", FileFailure::AccessDenied},
            {"another user's file", othersFile, "<others/>", FileFailure::AccessDenied},
            {"owner cannot be kept", sharedFile, "<shared/>", FileFailure::AccessDenied},
            {"own file without write bits", ownReadOnly, "<own/>", FileFailure::ReadOnly},
        };
        std::string problems;
        for (const auto& c : cases) {
            FileError error;
            if (writeFileAtomically(c.target, "<new/>", &error)) problems += "saved anyway\n";
            std::string found = checkRefused(c.target, c.before, c.failure, error);
            if (!found.empty()) problems += std::string(c.what) + ":\n" + found;
        }
        return problems;
    });
    EXPECT_EQ(report, "");
    // The files still belong to whom they belonged.
    struct stat info {};
    ASSERT_EQ(stat(sharedFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherUser);
}

TEST(SaveKeepsOwnership, TheReplacementHasTheOwnerGroupAndModeOfTheOriginal) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to other users";
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    fs::path others = dir.write("others.xml", "<old/>");
    ASSERT_EQ(chown(others.c_str(), kOtherUser, kOtherUser + 1), 0);
    ASSERT_EQ(chmod(others.c_str(), 0604), 0);
    fs::path users = dir.write("users.xml", "<old/>");
    ASSERT_EQ(chown(users.c_str(), kUser, kUser), 0);
    ASSERT_EQ(chmod(users.c_str(), 0620), 0);

    // Root gives the new file away; a user keeps its own.
    ASSERT_TRUE(writeFileAtomically(others, "<root/>"));
    std::string report = testing::inChild([&] {
        becomeUser();
        FileError error;
        testing::ChildChecks checks;
        checks.check(writeFileAtomically(users, "<user/>", &error), "user's save: " + error.reason);
        return checks.failures;
    });
    EXPECT_EQ(report, "");
    const struct {
        fs::path file;
        const char* bytes;
        uid_t owner;
        gid_t group;
        mode_t mode;
    } expected[] = {
        {others, "<root/>", kOtherUser, kOtherUser + 1, 0604},
        {users, "<user/>", kUser, kUser, 0620},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.file.u8string());
        struct stat info {};
        ASSERT_EQ(stat(e.file.c_str(), &info), 0);
        EXPECT_EQ(testing::readBytes(e.file), e.bytes);
        EXPECT_EQ(info.st_uid, e.owner);
        EXPECT_EQ(info.st_gid, e.group);
        EXPECT_EQ(info.st_mode & 07777, e.mode);
    }
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
}

// The command-line tool ignores SIGXFSZ, so a write past RLIMIT_FSIZE fails
// with EFBIG instead of killing it: that must be a failed save like any other.
TEST(SaveFailureKinds, AFileSizeLimitFailsTheSaveAndKeepsTheTarget) {
    TempDir dir;
    const std::string old = testing::patterned(1000, 'o');
    fs::path target = dir.write("pool.xml", old);
    std::string report = testing::inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{65536, 65536};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed\n");
        FileError error;
        std::string problems;
        if (writeFileAtomically(target, testing::patterned(200000, 'n'), &error))
            problems += "saved past the limit\n";
        problems += checkRefused(target, old, FileFailure::TooLarge, error);
        // Below the limit the same process saves.
        const std::string small = testing::patterned(60000, 's');
        if (!writeFileAtomically(target, small, &error) || testing::readBytes(target) != small)
            problems += "small save failed: " + error.reason + "\n";
        return problems;
    });
    EXPECT_EQ(report, "");
}

// The reason stays English for logs and tests; the system's text follows the
// user's language, as the window shows it.
TEST(SaveFailureKinds, SystemTextIsInTheUsersLanguageTheReasonInEnglish) {
    const std::string before = setlocale(LC_ALL, nullptr);
    if (!setlocale(LC_ALL, "zh_CN.UTF-8")) GTEST_SKIP() << "no zh_CN.UTF-8 locale";
    TempDir dir;
    FileError error;
    std::string content;
    bool read = readWholeFile(dir.file("missing.xml"), content, &error);
    bool saved = writeFileAtomically(dir.file("none/pool.xml"), "x", &error);
    setlocale(LC_ALL, before.c_str());
    EXPECT_FALSE(read);
    EXPECT_FALSE(saved);
    EXPECT_STREQ(failureName(error.failure), "NotFound");
    EXPECT_TRUE(testing::isAscii(error.reason)) << error.reason;
    EXPECT_FALSE(error.systemText.empty());
    // Where glibc has the Chinese messages, the text is not the English one.
    if (!fs::exists("/usr/share/locale/zh_CN/LC_MESSAGES/libc.mo")) return;
    EXPECT_FALSE(testing::isAscii(error.systemText)) << error.systemText;
}

#else  // _WIN32

TEST(SaveFailureKinds, WhatWindowsRefuses) {
    TempDir dir;
    fs::path folder = dir.file("folder.xml");
    fs::create_directory(folder);
    fs::path readOnly = dir.write("readonly.xml", "<old/>");
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    fs::path held = dir.write("held.xml", "<held/>");
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const struct {
        const char* what;
        fs::path target;
        std::optional<std::string> before;
        FileFailure failure;
    } cases[] = {
        {"a missing folder", dir.file("none/pool.xml"), std::nullopt, FileFailure::NotFound},
        {"the read-only attribute", readOnly, "<old/>", FileFailure::ReadOnly},
        {"held without sharing", held, "<held/>", FileFailure::Busy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileError error;
        EXPECT_FALSE(writeFileAtomically(c.target, "<new/>", &error));
        if (c.target == held) CloseHandle(holder);
        EXPECT_EQ(checkRefused(c.target, c.before, c.failure, error), "");
    }
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SaveFailureKinds, SystemTextIsInTheUsersLanguageTheReasonInEnglish) {
    TempDir dir;
    fs::path target = dir.write("pool.xml", "<old/>");
    HANDLE holder = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    FileError error;
    std::string content;
    EXPECT_FALSE(readWholeFile(target, content, &error));
    CloseHandle(holder);
    EXPECT_STREQ(failureName(error.failure), "Busy");
    EXPECT_TRUE(testing::isAscii(error.reason)) << error.reason;
    ASSERT_FALSE(error.systemText.empty());
    const LANGID language = PRIMARYLANGID(GetUserDefaultUILanguage());
    if (language == LANG_CHINESE || language == LANG_ENGLISH) {
        EXPECT_EQ(testing::isAscii(error.systemText), language == LANG_ENGLISH) << error.systemText;
    }
}

#endif

}  // namespace
}  // namespace cobranth
