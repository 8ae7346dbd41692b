#include "platform/textpool.h"

#include <algorithm>
#include <cstring>

namespace pellmara {

std::string_view TextPool::Add(std::string_view text) {
    if (blocks_.empty() || capacity_ - used_ < text.size()) {
        // A text larger than a block gets a block of its own size.
        capacity_ = std::max(kBlockBytes, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
        used_ = 0;
    }
    char* const place = blocks_.back().get() + used_;
    std::memcpy(place, text.data(), text.size());
    used_ += text.size();
    held_ += text.size();
    return {place, text.size()};
}

bool TextPool::WorthCompacting() const {
    return dropped_ > kBlockBytes && dropped_ * 2 > held_;
}

void TextPool::Clear() {
    blocks_.clear();
    used_ = capacity_ = held_ = dropped_ = 0;
}

} // namespace pellmara
