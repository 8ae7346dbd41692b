#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pellmara {

// encipher-credential [--key KEY]
// Reads the client id and the client secret as two lines from standard input (never from the command line, where
// other users and the shell history would see them) and writes the three build settings as CMake cache options.
// Without --key a random key is made. Returns the exit status; errors go to err.
int RunEncipherCredential(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                          std::ostream& err);

} // namespace pellmara
