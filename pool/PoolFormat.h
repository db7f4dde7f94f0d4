#pragma once

namespace cobranth {

// The value is the item value of the window's format combo.
enum class PoolFormat : int {
    TdxStatePool = 1,  // 通达信 state pools
    DzhStatePool = 2,  // 大智慧 state pools
};

}  // namespace cobranth
