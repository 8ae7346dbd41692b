/*
 * Enciphers a client id and secret with one key and prints the results as build settings. The key
 * is settled and checked first, then the two lines are read, enciphered and deciphered again for
 * comparison. Output comes last, so a failure in any earlier step leaves out untouched. Helpers
 * report failure by throwing, and the entry function turns that into a message and a status.
 */
#include "enciphercredential.h"

#include "providers/google/credentials.h"

#include <array>
#include <istream>
#include <openssl/rand.h>
#include <ostream>
#include <stdexcept>

namespace pellmara {
namespace {

// 32 printable characters: the key is compiled in as text.
std::string RandomKey() {
    // Exactly 64 characters (26 + 26 + 10 + 2), so the mask 0x3F below picks each equally often:
    // 0xC1 gives index 1, "B". None of them is refused by the key check.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::array<unsigned char, 32> random{};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        throw std::runtime_error("cannot draw random bytes for a key");
    }
    std::string key;
    for (const unsigned char byte : random) {
        key += kAlphabet[byte & 0x3F];
    }
    return key;
}

std::string ReadLine(std::istream& in, const char* what) {
    std::string line;
    if (!std::getline(in, line)) {
        throw std::invalid_argument(std::string("no ") + what + " on standard input");
    }
    // getline removes only the line feed. The carriage return of a CRLF file must go before the
    // blank test, which would otherwise take a lone one for content.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        throw std::invalid_argument(std::string("the ") + what + " is empty");
    }
    // For "  ab " first is 2 and the last position is 3, so the length is 3 - 2 + 1 = 2.
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

} // namespace

int RunEncipherCredential(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                          std::ostream& err) {
    try {
        std::string key;
        if (arguments.size() == 2 && arguments[0] == "--key") {
            key = arguments[1];
        } else if (!arguments.empty()) {
            err << "usage: encipher-credential [--key KEY] < file with the client id and the client secret, one a "
                   "line\n";
            // Wrong usage returns 2 before any input is read; failures further on return 1.
            return 2;
        } else {
            key = RandomKey();
        }
        // The key is printed unquoted in a -D option, where these characters could be taken by the
        // shell or by CMake, whose lists split at semicolons.
        if (key.find_first_of("\"\\;$ ") != std::string::npos) {
            throw std::invalid_argument("the key must not hold quotes, backslashes, semicolons, dollars or blanks");
        }
        // The order of these two reads fixes the order of the input lines.
        const std::string clientId = ReadLine(in, "client id");
        const std::string clientSecret = ReadLine(in, "client secret");
        const std::string idCipher = EncipherCredential(key, clientId);
        const std::string secretCipher = EncipherCredential(key, clientSecret);
        if (DecipherCredential(key, idCipher) != clientId || DecipherCredential(key, secretCipher) != clientSecret) {
            throw std::runtime_error("the enciphered values do not read back");
        }
        out << "-DPELLMARA_CLIENT_ID_ENCIPHERED=" << idCipher << "\n"
            << "-DPELLMARA_CLIENT_SECRET_ENCIPHERED=" << secretCipher << "\n"
            << "-DPELLMARA_CREDENTIAL_KEY=" << key << "\n";
        return 0;
    } catch (const std::exception& error) {
        err << "encipher-credential: " << error.what() << "\n";
        return 1;
    }
}

} // namespace pellmara
