#pragma once

namespace cobranth {

// The value is the item value of the window's operation combo.
enum class MergeOperation : int {
    Overwrite = 1,     // 覆盖
    Append = 2,        // 追加
    Intersection = 3,  // 交集
    Difference = 4,    // 差集
};

}  // namespace cobranth
