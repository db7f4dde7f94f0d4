#pragma once
// The NodePath of one child of a pool, rebuilt in place for each position so
// that the member loops allocate nothing per child.
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace cobranth {

class ChildPath {
public:
    explicit ChildPath(std::string_view poolPath) : text_(poolPath) {
        text_ += "/@";
        stem_ = text_.size();
    }
    // poolPath "/@" position; valid until the next call.
    std::string_view at(int position) {
        char digits[16];
        auto end = std::to_chars(digits, digits + sizeof digits, position).ptr;
        text_.resize(stem_);
        text_.append(digits, end);
        return text_;
    }

private:
    std::string text_;
    std::size_t stem_ = 0;
};

}  // namespace cobranth
