// What a save does with the files beside its target and with targets it must
// not replace: a backup an earlier version left in place of a missing target
// stops the save; temporary files killed runs left are removed once they are
// an hour old, and no other file is touched; a target with other hard links
// is refused. On Windows, what the replaced file carries over to the new one.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "file/AtomicFile.h"
#include "file/AtomicTestSupport.h"
#include "file/SiblingFiles.h"
#include "file/existsEntry.h"
#include "support/TestFiles.h"

#ifdef _WIN32
#include <sddl.h>
#include <windows.h>

#include "file/WindowsReplace_win.h"
#endif

namespace cobranth {
namespace {

namespace fs = std::filesystem;
using testing::failureName;
using testing::TempDir;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().u8string());
    return names;
}

void makeOld(const fs::path& file, std::chrono::minutes age) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

TEST(SiblingFiles, TheNamesOfOursForATarget) {
    const fs::path target = "pool.xml";
    const std::string longName(250, 'n');
    const struct {
        const char* name;
        const char* ending;
        bool ours;
    } cases[] = {
        {"pool.xml.cobranth-0a1b2c3d.tmp", ".tmp", true},
        {"pool.xml.cobranth-0a1b2c3d.bak", ".bak", true},
        {"pool.xml.cobranth-0a1b2c3d.bak", ".tmp", false},
        {"pool.xml.cobranth-0A1B2C3D.tmp", ".tmp", false},  // no token of ours
        {"pool.xml.cobranth-0a1b2c3.tmp", ".tmp", false},
        {"pool.xml.cobranth-0a1b2c3de.tmp", ".tmp", false},
        {"pool.xml.cobranth-0a1b2c3d.tmp.old", ".tmp", false},
        {"other.xml.cobranth-0a1b2c3d.tmp", ".tmp", false},
        {"pool.xm.cobranth-0a1b2c3d.tmp", ".tmp", false},  // a short name is never cut
        {"pool.xml.bak", ".bak", false},
        {"pool.xml", ".tmp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(atomic::isSiblingName(fs::u8path(c.name), target, c.ending), c.ours) << c.name;
    // A name too long to keep whole next to the marker is cut, and still ours.
    const fs::path longTarget = fs::u8path(longName + ".xml");
    EXPECT_TRUE(atomic::isSiblingName(
        fs::u8path(longName.substr(0, 233) + ".cobranth-abcdefgh.tmp"), longTarget, ".tmp"));
    EXPECT_FALSE(atomic::isSiblingName(fs::u8path("nn.cobranth-abcdefgh.tmp"),
                                       fs::u8path("nnn.xml"), ".tmp"));
}

TEST(SiblingFiles, OldTemporariesOfTheTargetAreRemovedAtItsNextSave) {
    TempDir dir;
    const fs::path target = dir.write("pool.xml", "<old/>");
    const char* const oldOurs = "pool.xml.cobranth-0a1b2c3d.tmp";
    const char* const kept[] = {
        "pool.xml.cobranth-fresh000.tmp",   // less than an hour old: its writer may live
        "other.xml.cobranth-0a1b2c3d.tmp",  // another target's
        "pool.xml.cobranth-QQQQQQQQ.tmp",   // not our pattern
        "pool.xml.cobranth-0a1b2c3.tmp",   "pool.xml.tmp", "notes.txt",
    };
    dir.write(oldOurs, "left by a killed run");
    makeOld(dir.file(oldOurs), std::chrono::minutes(61));
    for (const char* name : kept) {
        dir.write(name, "someone's");
        if (std::string(name) != "pool.xml.cobranth-fresh000.tmp")
            makeOld(dir.file(name), std::chrono::minutes(600));
    }
    makeOld(dir.file("pool.xml.cobranth-fresh000.tmp"), std::chrono::minutes(50));
    FileError error;
    ASSERT_TRUE(writeFileAtomically(target, "<new/>", &error)) << error.reason;
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert("pool.xml");
    EXPECT_EQ(namesIn(dir.path()), expected);
    for (const char* name : kept) EXPECT_EQ(testing::readBytes(dir.file(name)), "someone's");
}

TEST(SiblingFiles, AMissingTargetWithABackupOfOursIsNotMadeAnew) {
    TempDir dir;
    const fs::path target = dir.file("pool.xml");
    const char* const backup = "pool.xml.cobranth-0a1b2c3d.bak";
    dir.write(backup, "<the user's pools/>");
    fs::path found;
    ASSERT_TRUE(findRemainingBackup(target, found));
    EXPECT_EQ(found.filename().u8string(), backup);
    for (bool check : {true, false}) {
        SCOPED_TRACE(check ? "checkBeforeWriting" : "writeFileAtomically");
        FileError error;
        EXPECT_FALSE(check ? checkBeforeWriting(target, &error)
                           : writeFileAtomically(target, "<new/>", &error));
        EXPECT_STREQ(failureName(error.failure), "BackupRemains");
        EXPECT_EQ(error.otherFile, backup);
        EXPECT_NE(error.reason.find(std::string("target file not found; a backup of it remains: ") +
                                    backup),
                  std::string::npos)
            << error.reason;
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{backup});
    }
    // Nothing is restored behind the user's back; another target is not held up.
    EXPECT_FALSE(findRemainingBackup(dir.file("other.xml"), found));
    EXPECT_TRUE(writeFileAtomically(dir.file("other.xml"), "<other/>"));
    EXPECT_EQ(testing::readBytes(dir.file(backup)), "<the user's pools/>");
}

TEST(SiblingFiles, ATargetWithOtherHardLinksIsRefused) {
    TempDir dir;
    const fs::path target = dir.write("pool.xml", "<old/>");
    const fs::path other = dir.file("copy.xml");
    std::error_code ec;
    fs::create_hard_link(target, other, ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    for (bool check : {true, false}) {
        SCOPED_TRACE(check ? "checkBeforeWriting" : "writeFileAtomically");
        FileError error;
        EXPECT_FALSE(check ? checkBeforeWriting(target, &error)
                           : writeFileAtomically(target, "<new/>", &error));
        EXPECT_STREQ(failureName(error.failure), "HardLinked");
        EXPECT_NE(error.reason.find("has other hard links"), std::string::npos) << error.reason;
    }
    EXPECT_EQ(testing::readBytes(target), "<old/>");
    EXPECT_EQ(testing::readBytes(other), "<old/>");
    EXPECT_EQ(testing::leftovers(dir.path()), std::vector<std::string>{});
    // With the other name gone the file saves again.
    fs::remove(other);
    EXPECT_TRUE(writeFileAtomically(target, "<new/>"));
}

#ifdef _WIN32

TEST(WindowsSave, TheReplacedFilesAttributesAndCreationTimeAreCarriedOver) {
    const DWORD kinds[] = {
        FILE_ATTRIBUTE_HIDDEN,
        FILE_ATTRIBUTE_SYSTEM,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,
        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
        FILE_ATTRIBUTE_NORMAL,
    };
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    for (DWORD attributes : kinds) {
        SCOPED_TRACE(attributes);
        TempDir dir;
        const fs::path target = dir.write("pool.xml", "<old/>");
        // A creation time well before the save.
        FILETIME created{0x12345678u, 0x01D00000u};
        HANDLE handle = CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetFileTime(handle, &created, nullptr, nullptr));
        CloseHandle(handle);
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), attributes));
        const DWORD before = GetFileAttributesW(target.c_str()) & kKept;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data));
        // Wine keeps no creation time of its own on a Linux file system.
        const bool keepsCreationTime = data.ftCreationTime.dwLowDateTime == created.dwLowDateTime &&
                                       data.ftCreationTime.dwHighDateTime == created.dwHighDateTime;

        FileError error;
        ASSERT_TRUE(writeFileAtomically(target, "<new/>", &error)) << error.reason;
        EXPECT_EQ(testing::readBytes(target), "<new/>");
        EXPECT_EQ(GetFileAttributesW(target.c_str()) & kKept, before);
        ASSERT_TRUE(GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data));
        if (keepsCreationTime) {
            EXPECT_EQ(data.ftCreationTime.dwHighDateTime, created.dwHighDateTime);
            EXPECT_EQ(data.ftCreationTime.dwLowDateTime, created.dwLowDateTime);
        }
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// Wine does not enforce access lists, so the decision is tested, not its effect.
TEST(WindowsSave, AnAccessListSetOnTheFileIsCarriedOverAndAnInheritedOneIsNot) {
    const struct {
        const wchar_t* sddl;
        bool carried;
    } cases[] = {
        {L"D:P(A;;FA;;;WD)", true},                    // protected from inheritance
        {L"D:(A;;FA;;;WD)(A;ID;FA;;;SY)", true},       // an entry of its own
        {L"D:AI(A;ID;FA;;;WD)(A;ID;FR;;;SY)", false},  // only inherited entries
        {L"D:", false},                                // an empty list, not protected
        {L"O:SY", false},                              // no access list at all
    };
    for (const auto& c : cases) {
        PSECURITY_DESCRIPTOR security = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1,
                                                                         &security, nullptr));
        EXPECT_EQ(atomic::daclWorthCarrying(security), c.carried)
            << std::string(c.sddl, c.sddl + wcslen(c.sddl));
        LocalFree(security);
    }
}

TEST(WindowsSave, DevicesAndReservedNamesAreNoFilesToReplace) {
    TempDir dir;
    std::string content;
    for (const fs::path& target :
         {dir.file("NUL.xml"), dir.file("CON"), fs::path(L"NUL"), fs::path(L"\\\\.\\NUL")}) {
        SCOPED_TRACE(target.u8string());
        FileError error;
        EXPECT_FALSE(writeFileAtomically(target, "<new/>", &error));
        EXPECT_STREQ(failureName(error.failure), "NotAFile") << error.reason;
        // There, as /dev/null is: callers refuse it as no file, not as missing.
        EXPECT_TRUE(existsEntry(target));
        EXPECT_FALSE(readWholeFile(target, content, &error));
        EXPECT_STREQ(failureName(error.failure), "NotAFile") << error.reason;
    }
    EXPECT_EQ(testing::leftovers(dir.path()), std::vector<std::string>{});
}

#endif

}  // namespace
}  // namespace cobranth
