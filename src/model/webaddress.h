#pragma once
// Web addresses met in running text or markup.

#include <cstddef>
#include <string_view>

namespace pellmara {

// Where an address that starts at start ends: at a blank, a non-ASCII byte, a quote or a bracket, with the
// punctuation closing a sentence left out.
std::size_t WebAddressEnd(std::string_view text, std::size_t start);

} // namespace pellmara
