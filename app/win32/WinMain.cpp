// Cobranth.exe: one window, no command line.
#include <windows.h>

#include <memory>

#include "app/MainWindow.h"
#include "app/win32/Dpi.h"
#include "app/win32/MainWindowWin32.h"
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
        if (window.create(showCommand)) exitCode = win32::runMessageLoop();
    }
    catalogues.reset();
    return exitCode;
}
