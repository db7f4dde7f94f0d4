#pragma once
// The pauses of long loops: where a window lets its pending events run, so it
// keeps repainting and stays usable during a long load or merge. The caller
// passes one down to the loops that pause; the command-line tool and most
// tests pass none, and an empty pause costs one test per call.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace cobranth {

class Pause {
public:
    Pause() = default;
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Pause>>>
    Pause(F&& run) : run_(std::forward<F>(run)) {}

    void operator()() const {
        if (run_) run_();
    }
    explicit operator bool() const { return static_cast<bool>(run_); }

private:
    std::function<void()> run_;
};

// How far a piece of work is, for the window to show: the pauses made so far
// over the pauses the work expects. The work adds to what it expects as it
// learns the sizes of its files, so the fraction may stand still, never go
// back.
class WorkProgress {
public:
    void expect(std::size_t pauses) { expected_ += pauses; }
    void step() { ++done_; }
    // 0 to 1; below 1 until the work says it is done.
    double fraction() {
        if (expected_ > 0) {
            const double now = static_cast<double>(done_) / static_cast<double>(expected_);
            if (now > shown_) shown_ = now < 0.99 ? now : 0.99;
        }
        return shown_;
    }
    void finish() { shown_ = 1.0; }

private:
    std::size_t expected_ = 0;
    std::size_t done_ = 0;
    double shown_ = 0;
};

}  // namespace cobranth
