#pragma once
#include "app/Controls.h"

namespace cobranth {

// Marks a load or a merge as running while it lives. The last one out carries
// out a close asked for meanwhile; it is the last thing its handler does.
class BusyScope {
public:
    BusyScope(int& depth, bool& closePending, WindowControl& window)
        : depth_(depth), closePending_(closePending), window_(window) {
        ++depth_;
    }
    ~BusyScope() {
        if (--depth_ == 0 && closePending_) window_.close();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& depth_;
    bool& closePending_;
    WindowControl& window_;
};

}  // namespace cobranth
