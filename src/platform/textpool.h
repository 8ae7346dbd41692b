#pragma once
// Many small texts kept together in large blocks: the thousands of texts of a calendar then take a few allocations,
// and letting them all go hands whole blocks back instead of leaving holes between other objects of the heap, which
// the allocator could not return to the system.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace pellmara {

class TextPool {
public:
    TextPool() = default;
    TextPool(TextPool&&) noexcept = default;
    TextPool& operator=(TextPool&&) noexcept = default;
    // A copy would leave the views handed out pointing into the original.
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // A copy of text that stays where it is until Clear or the pool goes; moving the pool keeps it in place too.
    std::string_view Add(std::string_view text);
    // Notes that a text added earlier is no longer used; see WorthCompacting.
    void Drop(std::string_view text) { dropped_ += text.size(); }
    // Whether more than half of the bytes held belong to dropped texts (and there are enough to matter).
    bool WorthCompacting() const;
    void Clear();

private:
    static constexpr std::size_t kBlockBytes = 256 * 1024;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;     // of the last block
    std::size_t capacity_ = 0; // of the last block
    std::size_t held_ = 0;     // bytes of every text added since the last Clear
    std::size_t dropped_ = 0;  // of them, the bytes of dropped texts
};

} // namespace pellmara
