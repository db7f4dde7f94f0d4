// Cobranth.exe [SOURCE [TARGET]]: one window; files named on the command line
// (or dropped on the program's icon) open as drops on its lists would.
#include <windows.h>

#include <memory>

#include "app/MainWindowHandlers.h"
#include "app/win32/CommandLine.h"
#include "app/win32/Dpi.h"
#include "app/win32/MainWindow.h"
#include "app/win32/MessageLoop.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    using namespace cobranth;
    win32::enablePerMonitorDpiAwareness();

    // Both tables exist before the window and outlive it; they are freed when
    // this scope ends, after the loop.
    auto catalogues = std::make_unique<Catalogues>();
    int exitCode = 1;
    {
        win32::MainWindow window(*catalogues);
        if (window.create(showCommand)) {
            // The window is shown first: a long load paints and can be closed.
            window.openFiles(win32::commandLinePaths(GetCommandLineW()));
            exitCode = win32::runMessageLoop();
        }
    }
    catalogues.reset();
    return exitCode;
}
