#pragma once
// The pauses of long loops: where a window lets its pending events run, so it
// keeps repainting and stays usable during a long load or merge. The caller
// passes one down to the loops that pause; the command-line tool and most
// tests pass none, and an empty pause costs one test per call.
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

private:
    std::function<void()> run_;
};

}  // namespace cobranth
