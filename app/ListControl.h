#pragma once
// The list a side's state pools are shown in. The window implements it with a
// real list box, tests with an in-memory list. Lines are GBK bytes; the window
// converts them when it shows them.
#include <string>

namespace cobranth {

class ListControl {
public:
    virtual ~ListControl() = default;
    virtual void clear() = 0;
    // Appends at the end; the list never sorts.
    virtual void addLine(const std::string& gbkLine) = 0;
    // Lines added since the last call are fitted and shown now (a list may
    // put off its repaint and width while lines come in).
    virtual void showAddedLines() {}
    virtual int count() const = 0;
    // Counted from 0, -1 for none.
    virtual int selectedIndex() const = 0;
    // Selection contract: 0 <= k < count selects k; k >= count selects the last
    // line (nothing when empty); k < 0 selects nothing. Raises no selection event.
    virtual void setSelectedIndex(int k) = 0;
};

}  // namespace cobranth
