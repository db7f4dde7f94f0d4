// How long the real window takes to list a file of many state pools, dropped
// on the source list: from the drop to the last line shown. Run under Wine
// (see README); prints the time per pool line. Figures, not a test.
//   window_load_bench.exe [POOLS...]   (default: 1000 5000 20000)
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/win32/MainWindow.h"
#include "text/Gb18030.h"

namespace {

using namespace cobranth;

// The caption is converted once, outside the loop. The text around it is ASCII, which GB18030
// encodes as the same bytes, so the whole string is in the encoding its first line declares.
std::string poolFile(int pools) {
    std::string caption;
    text::utf16ToGb18030(u"观察池", caption);
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root><a><cells>";
    for (int k = 1; k <= pools; ++k) {
        xml += "<p id=\"" + std::to_string(k) + "\" type=\"8\" text=\"" + caption +
               std::to_string(k) + "\"><stk setcode=\"0\" code=\"600000\"/></p>";
    }
    return xml + "</cells></a></root>\r\n";
}

// Returns as soon as the queue is empty, where GetMessageW would block and the run would hang.
void pump() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The drop the shell would send, of one file.
HGLOBAL dropOf(const std::filesystem::path& file) {
    std::wstring block = file.wstring();
    // The first null ends the path, the second ends the list of files, as a DROPFILES block
    // requires.
    block.push_back(L'\0');
    block.push_back(L'\0');
    // GHND memory is zeroed and movable: the fields not set below stay 0, and its address must
    // come from GlobalLock.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + block.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), block.data(),
                block.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return memory;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 5000, 20000};
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "cobranth-load-bench";
    std::filesystem::create_directories(folder);

    std::printf("%8s %10s %12s\n", "pools", "ms", "ms per line");
    for (int pools : sizes) {
        std::filesystem::path file = folder / ("pools-" + std::to_string(pools) + ".xml");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the window reads it. Binary mode keeps CR LF from becoming CR CR LF.
        std::ofstream(file, std::ios::binary) << poolFile(pools);
        Catalogues catalogues;
        win32::MainWindow window(catalogues, win32::MainWindow::Options{false});
        if (!window.create(SW_SHOWNORMAL)) {
            std::fprintf(stderr, "no window (no display?)\n");
            return 1;
        }
        // Handles what creating the window left in the queue, before the clock starts.
        pump();
        HWND list = window.control(ControlId::SourceList);
        auto started = std::chrono::steady_clock::now();
        // SendMessageW returns once the handler has run; the paint and the messages posted
        // meanwhile follow, still inside the measured time. By the shell's convention the receiver
        // frees the drop with DragFinish.
        SendMessageW(list, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf(file)), 0);
        UpdateWindow(window.hwnd());
        pump();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              started)
                        .count();
        LRESULT lines = SendMessageW(list, LB_GETCOUNT, 0, 0);
        // 250 ms for 5000 lines prints 0.050. The guard covers an empty list and LB_ERR, which is
        // negative.
        std::printf("%8d %10.0f %12.3f%s\n", pools, ms, lines > 0 ? ms / double(lines) : 0.0,
                    lines == pools ? "" : "  (not every pool listed!)");
        window.close();
        pump();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
