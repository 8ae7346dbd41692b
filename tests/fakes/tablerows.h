#pragma once
// Table rows show as their names in test output. The rows live in the tests' unnamed namespace, which this one joins,
// so GoogleTest finds the printer by argument-dependent lookup.

#include <ostream>

namespace pellmara {
namespace {

template <typename Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

} // namespace
} // namespace pellmara
