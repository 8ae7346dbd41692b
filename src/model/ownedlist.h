#pragma once
// An owning list: it destroys an item when the item is removed, when the list is cleared and when the list goes.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellmara {

template <typename T> class OwnedList {
public:
    using Slots = std::vector<std::unique_ptr<T>>;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }

    // Takes ownership; the list never holds an empty slot, so readers need not test for one.
    T& Add(std::unique_ptr<T> item) {
        if (!item) {
            throw std::invalid_argument("cannot add an empty item to a list of " + std::to_string(Count()) + " items");
        }
        items_.push_back(std::move(item));
        return *items_.back();
    }

    T& Items(int index) const {
        CheckIndex(index);
        return *items_[static_cast<std::size_t>(index)];
    }

    void Delete(int index) {
        CheckIndex(index);
        items_.erase(items_.begin() + index);
    }

    void Clear() { items_.clear(); }

    typename Slots::const_iterator begin() const { return items_.begin(); }
    typename Slots::const_iterator end() const { return items_.end(); }

private:
    void CheckIndex(int index) const {
        if (index < 0 || index >= Count()) {
            throw std::out_of_range("list index " + std::to_string(index) + " is outside 0.." +
                                    std::to_string(Count() - 1));
        }
    }

    Slots items_;
};

} // namespace pellmara
