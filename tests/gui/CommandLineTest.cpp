// Cobranth.exe [SOURCE [TARGET]]: the paths read from the wide command line,
// opened in the window as drops would be, and the shipped exe run as a
// process with a Chinese path, on whatever code page the test runs under.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "text/Utf.h"
#include "app/win32/CommandLine.h"
#include "app/win32/Layout.h"
#include "gui/GuiWindow.h"

namespace cobranth::testing {
namespace {

namespace fs = std::filesystem;

// Adds the quotes and escapes nothing, which is enough for paths, as Windows allows no quote in a
// file name. Without them the space in 股票 数据 would split one path into two arguments.
std::wstring inQuotes(const std::wstring& text) { return L"\"" + text + L"\""; }

// Runs in `folder` while it lives.
class InFolder {
public:
    // The current folder belongs to the whole process, so the old one is read before the change,
    // and relative paths anywhere in the test program resolve against `folder` until the
    // destructor runs.
    explicit InFolder(const fs::path& folder) {
        wchar_t before[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, before);
        before_ = before;
        SetCurrentDirectoryW(folder.c_str());
    }
    ~InFolder() { SetCurrentDirectoryW(before_.c_str()); }

private:
    std::wstring before_;
};

class CommandLineTest : public ::testing::Test {
protected:
    CommandLineTest() {
        fs::create_directory(dir.file("股票 数据"));
        // In the system's own form (backslashes), as the shell hands paths over.
        source = dir.file("股票 数据") / fs::u8path("来源池.xml");
        writeBytes(source,
                   tdxFile({{"1", u"短线", {"600000"}}, {"2", u"观察", {"000001", "000002"}}}));
        target = dir.write("目标池.xml", tdxFile({{"7", u"目标一", {"300750"}}}));
    }
    TempDir dir;
    fs::path source, target;
};

TEST_F(CommandLineTest, PathsComeWholeAndAbsoluteWithoutTheProgramName) {
    InFolder here(dir.path());
    // Four arguments, of which the first, the program name, is left out, so three remain.
    // third.xml is never written: the parser neither needs the file to exist nor stops at two
    // paths.
    std::wstring commandLine = L"\"C:\\Program Files\\Cobranth\\Cobranth.exe\" " +
                               inQuotes(source.wstring()) + L" 目标池.xml third.xml";
    std::vector<std::u16string> paths = win32::commandLinePaths(commandLine.c_str());
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_TRUE(paths[0] == pathText(source));
    // Relative to the folder it was started in, as the shell would give it.
    EXPECT_TRUE(fs::equivalent(fs::path(wide(paths[1])), target));
    // `equivalent` would also accept the bare name while `here` lives, since it resolves against
    // the same folder, so being absolute needs its own check.
    EXPECT_TRUE(fs::path(wide(paths[1])).is_absolute());

    struct Case {
        const wchar_t* line;
        std::vector<std::u16string> paths;
    };
    // An empty argument keeps its place as an empty path: with "" first, C:\t.xml stays second and
    // so remains the target. A line with nothing after the program name gives an empty list.
    const Case cases[] = {
        {L"Cobranth.exe", {}},
        {L"", {}},
        {L"\"C:\\A B\\Cobranth.exe\"", {}},
        {L"Cobranth.exe \"\" C:\\t.xml", {u"", u"C:\\t.xml"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(text::utf16ToUtf8(u16(k.line)));
        EXPECT_EQ(win32::commandLinePaths(k.line), k.paths);
    }
}

TEST_F(CommandLineTest, TheWindowOpensTheFirstTwoAsDrops) {
    Gui gui;
    // The third argument repeats the source. If it were opened as another target, the target label
    // and list below would show the source instead.
    std::wstring commandLine = L"Cobranth.exe " + inQuotes(source.wstring()) + L" " +
                               inQuotes(target.wstring()) + L" " + inQuotes(source.wstring());
    gui.window.openFiles(win32::commandLinePaths(commandLine.c_str()));
    EXPECT_TRUE(gui.text(ControlId::SourceFileLabel) == pathText(source));
    EXPECT_TRUE(gui.text(ControlId::TargetFileLabel) == pathText(target));
    EXPECT_THAT(listLines(gui[ControlId::SourceList]),
                ::testing::ElementsAre(line("1", u"短线"), line("2", u"观察")));
    EXPECT_THAT(listLines(gui[ControlId::TargetList]),
                ::testing::ElementsAre(line("7", u"目标一")));
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"目标文件OK");
}

// A source that does not open is what the label says at the end, not the
// target's "OK".
TEST_F(CommandLineTest, AMissingSourceIsWhatTheLabelSays) {
    Gui gui;
    fs::path missing = source;
    missing.replace_filename(L"gone.xml");
    std::wstring commandLine =
        L"Cobranth.exe " + inQuotes(missing.wstring()) + L" " + inQuotes(target.wstring());
    gui.window.openFiles(win32::commandLinePaths(commandLine.c_str()));
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"来源文件不存在");
    EXPECT_EQ(listLines(gui[ControlId::TargetList]).size(), 1u);
}

// ---- the shipped exe as a process ----------------------------------------------

std::wstring exePath() {
    std::string path = COBRANTH_EXE;
    // A leading slash marks a Unix path, which Wine by default shows under drive Z:, so
    // "/build/a.exe" becomes "Z:/build/a.exe".
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    return fs::u8path(path).wstring();
}

struct Search {
    DWORD process;
    HWND found;
};

HWND mainWindowOf(DWORD process) {
    Search search{process, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            // Both owner and class must match, since another process may have a window of this
            // class and this one may have other top-level windows. TRUE goes on to the next
            // window, FALSE ends the walk; without a match `found` stays null.
            if (owner != s->process || classOf(hwnd) != win32::kMainWindowClass) return TRUE;
            s->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits (bounded) until `done` holds; true if it did.
template <typename Condition>
bool waitFor(Condition done, DWORD ms) {
    for (ULONGLONG end = GetTickCount64() + ms; GetTickCount64() < end; Sleep(50)) {
        if (done()) return true;
    }
    // One last look after the deadline, so a condition that came true during the final Sleep still
    // counts.
    return done();
}

TEST_F(CommandLineTest, CobranthExeListsTheFilesItIsGiven) {
    std::wstring exe = exePath();
    std::wstring commandLine =
        inQuotes(exe) + L" " + inQuotes(source.wstring()) + L" " + inQuotes(target.wstring());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line buffer, hence data() of a non-const string.
    // On failure there are no handles to close yet, so the test can return here.
    ASSERT_TRUE(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << GetLastError();

    HWND window = nullptr;
    // Shown only once it is built, children and all.
    waitFor(
        [&] {
            window = mainWindowOf(process.dwProcessId);
            return window && IsWindowVisible(window);
        },
        60000);
    // Not an ASSERT: returning here would skip the code below that ends the process and closes its
    // handles.
    EXPECT_NE(window, nullptr) << "no window from Cobranth.exe";
    if (window) {
        auto child = [window](ControlId id) {
            return GetDlgItem(window, win32::controlCommandId(id));
        };
        HWND sourceList = child(ControlId::SourceList), targetList = child(ControlId::TargetList);
        // The files may be listed only after the window shows, so the counts 2 and 1 are awaited.
        // A timeout is not reported here; the list checks below then fail.
        waitFor(
            [&] {
                return SendMessageW(sourceList, LB_GETCOUNT, 0, 0) == 2 &&
                       SendMessageW(targetList, LB_GETCOUNT, 0, 0) == 1;
            },
            20000);
        EXPECT_THAT(listLines(sourceList),
                    ::testing::ElementsAre(line("1", u"短线"), line("2", u"观察")));
        EXPECT_THAT(listLines(targetList), ::testing::ElementsAre(line("7", u"目标一")));
        EXPECT_TRUE(textOf(child(ControlId::SourceFileLabel)) == pathText(source));
        EXPECT_TRUE(textOf(child(ControlId::TargetFileLabel)) == pathText(target));
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "Cobranth.exe did not end after its window was closed";
    DWORD exitCode = 1;
    // A process still running would report STILL_ACTIVE (259) as its exit code, so the code is
    // read only after the wait succeeded.
    if (ended) {
        GetExitCodeProcess(process.hProcess, &exitCode);
        EXPECT_EQ(exitCode, 0u);
    } else {
        TerminateProcess(process.hProcess, 1);  // only the one started here
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace
}  // namespace cobranth::testing
