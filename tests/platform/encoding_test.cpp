/*
 * Checks Base64 and Blowfish in ECB mode, working on byte strings that may hold zero bytes. Base64
 * has one encoder and two decoders: the strict one returns no value for malformed text, the
 * lenient one skips foreign characters and throws only when what is left cannot be Base64. Fixed
 * vectors pin the exact output, and seeded random data extends the round trips to other lengths
 * and key sizes. The vector tables run as parameterized tests whose row names become test names,
 * so those names must be unique and limited to letters, digits and underscores.
 */
#include "platform/encoding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <stdexcept>

namespace pellmara {
namespace {
using testing::HasSubstr;

// Reads two digits per byte, so "4EF9" gives the bytes 4E and F9. An odd last digit is dropped by
// the loop bound, and a pair that does not start with a hex digit makes std::stoi throw.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

std::string RandomBytes(std::size_t count, unsigned seed) {
    // A fixed seed gives the same bytes on each run, because the standard defines the output of
    // mt19937 exactly. A failing length can thus be reproduced.
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

// --- Base64 ---

struct Base64Case {
    const char* name;
    // A std::string and not a char pointer, since the ZeroBytes row holds bytes that would end a C
    // string.
    std::string bytes;
    // The padded form. "f" has 8 bits, split into 011001 and 10 filled up with zeros to 100000,
    // which are the letters Z and g, and two "=" complete the group of four.
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const Base64Case& row, std::ostream* out) {
    *out << row.name;
}

class Base64Vector : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Vector, EncodesAndDecodes) {
    EXPECT_EQ(Base64Encode(GetParam().bytes), GetParam().text);
    EXPECT_EQ(Base64Decode(GetParam().text), GetParam().bytes);
    // On well-formed text the lenient decoder must agree with the strict one.
    EXPECT_EQ(Base64DecodeLenient(GetParam().text), GetParam().bytes);
}

// RFC 4648, section 10, and bytes that use the last two letters of the alphabet.
const Base64Case kBase64Vectors[] = {
    {"Empty", "", ""},
    {"f", "f", "Zg=="},
    {"fo", "fo", "Zm8="},
    {"foo", "foo", "Zm9v"},
    {"foob", "foob", "Zm9vYg=="},
    {"fooba", "fooba", "Zm9vYmE="},
    {"foobar", "foobar", "Zm9vYmFy"},
    {"PlusAndSlash", "\xfb\xff\xbf", "+/+/"},
    {"ZeroBytes", std::string(2, '\0'), "AAA="},
};

INSTANTIATE_TEST_SUITE_P(Encoding, Base64Vector, testing::ValuesIn(kBase64Vectors),
                         [](const auto& info) { return info.param.name; });

TEST(Base64, RoundTripsEveryLengthAndLargeInputs) {
    // Lengths around every padding case, and beyond the size OpenSSL is handed at once.
    for (const std::size_t length : {1, 2, 3, 4, 5, 255, 256, 49151, 49152, 49153, 200000}) {
        const std::string bytes = RandomBytes(length, static_cast<unsigned>(length));
        const std::string text = Base64Encode(bytes);
        // Each started group of three bytes becomes four characters. The division has to come
        // before the multiplication: 4 bytes give (4 + 2) / 3 = 2 groups and so 8 characters.
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4) << length;
        EXPECT_EQ(Base64Decode(text), bytes) << length;
        EXPECT_EQ(Base64DecodeLenient(text), bytes) << length;
    }
}

struct RejectedCase {
    const char* name;
    std::string text;
};

void PrintTo(const RejectedCase& row, std::ostream* out) {
    *out << row.name;
}

class Base64StrictRejects : public testing::TestWithParam<RejectedCase> {};

TEST_P(Base64StrictRejects, GivesNothing) {
    // An empty optional means malformed text. It differs from an empty string, which is the proper
    // result for empty text.
    EXPECT_EQ(Base64Decode(GetParam().text), std::nullopt);
}

// Several rows have a length divisible by four, so a length check alone would not refuse them. In
// "Zh==" the h stands for 100001, of which only the first two bits belong to the byte. The other
// four must be zero, or both "Zg==" and "Zh==" would decode to "f". The row with a zero byte gives
// its length explicitly, as the literal would otherwise end there.
const RejectedCase kStrictRejects[] = {
    {"MissingPadding", "Zg"},
    {"ShortPadding", "Zg="},
    {"ThreePaddingCharacters", "Z==="},
    {"OnlyPadding", "===="},
    {"PaddingInTheMiddle", "Zg==Zg=="},
    {"LineBreak", "Zm9v\nYmFy"},
    {"LeadingSpace", " Zm9vYmF"},
    {"TrailingLineBreak", "Zm9vYmE\n"},
    {"UrlSafeAlphabet", "-_-_"},
    {"OtherCharacter", "Zm9*"},
    {"NulCharacter", std::string("Zm\0v", 4)},
    {"HighByte", "Zm\xc3\xa9"},
    {"StrayBitsBeforePadding", "Zh=="},
    {"StrayBitsBeforeOnePadding", "Zm9="},
};

INSTANTIATE_TEST_SUITE_P(Encoding, Base64StrictRejects, testing::ValuesIn(kStrictRejects),
                         [](const auto& info) { return info.param.name; });

struct LenientCase {
    const char* name;
    // The text comes before the bytes here, the reverse of the field order in Base64Case.
    std::string text;
    std::string bytes;
};

void PrintTo(const LenientCase& row, std::ostream* out) {
    *out << row.name;
}

class Base64Lenient : public testing::TestWithParam<LenientCase> {};

TEST_P(Base64Lenient, SkipsWhatIsNotBase64) {
    EXPECT_EQ(Base64DecodeLenient(GetParam().text), GetParam().bytes);
}

// Characters outside the standard alphabet are dropped before the groups are formed: "Z*m-9\tv"
// leaves "Zm9v". The "-" of the URL-safe alphabet is skipped too, not translated. Missing padding
// is made up for, and stray bits are ignored.
const LenientCase kLenientCases[] = {
    {"LineBreaks", "Zm9v\r\nYmFy\n", "foobar"},
    {"Spaces", "  Zm9v YmE = ", "fooba"},
    {"MissingPadding", "Zm9vYg", "foob"},
    {"MissingOnePadding", "Zm9vYmE", "fooba"},
    {"StrayBits", "Zh==", "f"},
    {"OtherCharacters", "Z*m-9\tv", "foo"},
    {"NothingLeft", "\n \t", ""},
};

INSTANTIATE_TEST_SUITE_P(Encoding, Base64Lenient, testing::ValuesIn(kLenientCases),
                         [](const auto& info) { return info.param.name; });

TEST(Base64Lenient, RejectsWhatCannotBeBase64AndNamesIt) {
    // A single letter left over, as in "Zm9vY" and "A", carries 6 bits and cannot form a byte. In
    // "Zg==Zg==" more letters follow the padding.
    for (const std::string text : {"Zm9vY", "Zg==Zg==", "A"}) {
        // The message must quote the whole input. The quotation marks matter for "A", which could
        // turn up in any wording by chance.
        EXPECT_THAT([&] { Base64DecodeLenient(text); },
                    testing::ThrowsMessage<std::invalid_argument>(HasSubstr("\"" + text + "\"")));
    }
}

// --- Blowfish ---

struct BlowfishCase {
    const char* name;
    // Key, plain text and cipher are hex digits for FromHex; 16 digits make one block of 8 bytes.
    const char* key;
    const char* plain;
    const char* cipher;
};

void PrintTo(const BlowfishCase& row, std::ostream* out) {
    *out << row.name;
}

class BlowfishVector : public testing::TestWithParam<BlowfishCase> {};

TEST_P(BlowfishVector, EncryptsAndDecryptsOneBlock) {
    const std::string key = FromHex(GetParam().key);
    EXPECT_EQ(BlowfishEcbEncrypt(key, FromHex(GetParam().plain)), FromHex(GetParam().cipher));
    EXPECT_EQ(BlowfishEcbDecrypt(key, FromHex(GetParam().cipher)), FromHex(GetParam().plain));
}

// Eric Young's published Blowfish ECB test vectors.
const BlowfishCase kBlowfishVectors[] = {
    {"Zeros", "0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"Ones", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"Row3", "3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"Row4", "1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"Row5", "0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"Row6", "1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"Row8", "FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"Row9", "7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
};

INSTANTIATE_TEST_SUITE_P(Encoding, BlowfishVector, testing::ValuesIn(kBlowfishVectors),
                         [](const auto& info) { return info.param.name; });

TEST(Blowfish, EcbTreatsEachBlockAlone) {
    const std::string key = FromHex("FEDCBA9876543210");
    const std::string cipher = BlowfishEcbEncrypt(key, FromHex("0123456789ABCDEF0000000000000000"
                                                               "0123456789ABCDEF"));
    // ASSERT because substr below throws when its start lies past the end. The size also shows
    // that three blocks in give three blocks out, with no padding block added.
    ASSERT_EQ(cipher.size(), 24u);
    EXPECT_EQ(cipher.substr(0, 8), FromHex("0ACEAB0FC6A0A28D"));
    EXPECT_EQ(cipher.substr(8, 8), BlowfishEcbEncrypt(key, std::string(8, '\0')));
    // Equal plain blocks give equal cipher blocks in ECB. A chaining mode would make the third
    // block differ from the first.
    EXPECT_EQ(cipher.substr(16, 8), cipher.substr(0, 8));
}

TEST(Blowfish, RoundTripsWithTheShortestAndLongestKeys) {
    const std::string data = RandomBytes(64, 1);
    // Keys may be 4 to 56 bytes long, both ends included. The key is drawn with another seed than
    // the data, so it is not just a copy of the data's beginning.
    for (const std::size_t keyLength : {4, 56}) {
        const std::string key = RandomBytes(keyLength, 2);
        const std::string cipher = BlowfishEcbEncrypt(key, data);
        EXPECT_NE(cipher, data);
        EXPECT_EQ(BlowfishEcbDecrypt(key, cipher), data);
    }
    // No data means no blocks, so the result is empty and not an error.
    EXPECT_EQ(BlowfishEcbEncrypt("a key", ""), "");
}

TEST(Blowfish, RejectsPartialBlocksAndKeysOfAWrongLength) {
    // ECB works on whole blocks of 8 bytes and nothing here pads the data, so the caller must
    // bring a multiple of 8. The message names the length received.
    for (const std::size_t length : {1, 7, 9, 15}) {
        EXPECT_THAT([&] { BlowfishEcbEncrypt("a key", std::string(length, 'x')); },
                    testing::ThrowsMessage<std::invalid_argument>(HasSubstr(std::to_string(length) + " bytes")));
        EXPECT_THROW(BlowfishEcbDecrypt("a key", std::string(length, 'x')), std::invalid_argument);
    }
    // An empty key, and the lengths just outside the range of 4 to 56.
    for (const std::size_t keyLength : {0, 3, 57}) {
        EXPECT_THROW(BlowfishEcbEncrypt(std::string(keyLength, 'k'), std::string(8, 'x')), std::invalid_argument);
        EXPECT_THROW(BlowfishEcbDecrypt(std::string(keyLength, 'k'), std::string(8, 'x')), std::invalid_argument);
    }
}

} // namespace
} // namespace pellmara
