#pragma once
// The main window over in-memory controls, in the start state of the control
// table, and small pool files written for each test.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "app/MainWindowHandlers.h"
#include "support/FakeControls.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"
#include "text/Gb18030.h"
#include "text/Utf.h"

namespace cobranth::testing {

// The window's controls in memory, each in the start state the control table
// gives it; the handlers see them through `controls`, tests through either.
struct FakeMainWindow {
    FakeWindow window;
    FakeControlSet fakes;
    MainWindowControls controls{window, fakes};
};

// Everything a user could see, and both catalogues, as one readable text, so
// "nothing changed" is one comparison with a legible difference.
inline std::string describe(FakeMainWindow& w, const Catalogues& c) {
    std::string out;
    for (const ControlSpec& spec : kControlTable) {
        out += spec.role;
        switch (spec.kind) {
            case ControlKind::Label:
                out += "=" + text::utf16ToUtf8(w.fakes.label(spec.id).value);
                break;
            case ControlKind::Button: {
                const FakeButton& b = w.fakes.button(spec.id);
                out += "=" + text::utf16ToUtf8(b.value) + " enabled=" + std::to_string(b.enabled);
                break;
            }
            case ControlKind::CheckBox:
                out += " checked=" + std::to_string(w.fakes.checkBox(spec.id).checked);
                break;
            case ControlKind::Combo:
                out += " selected=" + std::to_string(w.fakes.combo(spec.id).selected);
                break;
            case ControlKind::List: {
                const FakeList& l = w.fakes.list(spec.id);
                out += " selected=" + std::to_string(l.selected);
                for (const std::string& line : l.lines)
                    out += "\n  " + text::gb18030ToUtf8Lenient(line);
                break;
            }
        }
        out += "\n";
    }
    out += "topmost=" + std::to_string(w.window.topmost) + "\n";
    auto catalogue = [&](const char* name, const PoolCatalogue& rows) {
        out += name;
        out += "\n";
        for (std::size_t k = 1; k <= rows.rowCount(); ++k)
            out += "  " + rows.row(k).poolPath + "\n";
    };
    catalogue("source catalogue", c.source);
    catalogue("target catalogue", c.target);
    return out;
}

// Pool files from the shared builder: one state pool per count, member codes
// naming the file's tag, the pool and the member ("S2.1"), so a merged file
// shows where its members came from; every 通达信 pool starts with a leading
// element.
inline std::string tdxFile(const std::string& tag, std::initializer_list<int> memberCounts) {
    return numberedPoolsFile(PoolFormat::TdxStatePool, tag, memberCounts);
}

inline std::string dzhFile(const std::string& tag, std::initializer_list<int> memberCounts) {
    return numberedPoolsFile(PoolFormat::DzhStatePool, tag, memberCounts);
}

inline std::u16string countText(int n) {
    std::string digits = std::to_string(n);
    return u"共有 " + std::u16string(digits.begin(), digits.end()) + u" 支股票";
}

// The window's pause in a test: counts, and runs an action queued for it once,
// the way a click or drop waiting behind the work would be handled.
struct ScriptedPause {
    void operator()() {
        ++count;
        if (!next) return;
        std::function<void()> action = std::move(next);
        next = nullptr;
        action();
    }
    std::function<void()> next;
    int count = 0;
};

// Runs `action` once, at the first pause of the next load or merge.
class AtFirstPause {
public:
    AtFirstPause(ScriptedPause& pause, std::function<void()> action) : pause_(pause) {
        pause_.next = std::move(action);
        pause_.count = 0;
    }
    ~AtFirstPause() { pause_.next = nullptr; }
    AtFirstPause(const AtFirstPause&) = delete;
    AtFirstPause& operator=(const AtFirstPause&) = delete;

    int pauses() const { return pause_.count; }

private:
    ScriptedPause& pause_;
};

// A started window and a folder for its files.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() { handlers.onCreated(); }

    // Writes a pool file and gives its path as the shell would drop it.
    std::u16string poolFile(const std::string& name, const std::string& bytes) {
        return dir.write(name, bytes).u16string();
    }
    void userSelectsSource(int k) {
        w.fakes.list(ControlId::SourceList).userSelects(k);
        handlers.onSourceSelected();
    }
    void userSelectsTarget(int k) {
        w.fakes.list(ControlId::TargetList).userSelects(k);
        handlers.onTargetSelected();
    }
    void userClicksSync() {
        w.fakes.checkBox(ControlId::SyncBox).userClicks();
        handlers.onSyncClicked();
    }
    void userClicksTopmost() {
        w.fakes.checkBox(ControlId::TopmostBox).userClicks();
        handlers.onTopmostClicked();
    }
    std::string state() { return describe(w, catalogues); }

    TempDir dir;
    FakeMainWindow w;
    MainWindowControls& c = w.controls;
    Catalogues catalogues;
    ScriptedPause pauses;
    WindowModel model;
    MainWindowHandlers handlers{w.controls, catalogues, model, Pause([this] { pauses(); })};
};

}  // namespace cobranth::testing
