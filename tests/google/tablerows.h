#pragma once
// Table rows show as their names in test output.

#include <ostream>

namespace pellmara {

template <typename Row>
    requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

} // namespace pellmara
