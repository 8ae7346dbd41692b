/*
 * Checks the verdicts CheckSetupSignature gives for a program file and a separate signature file
 * beside it. The fixture writes a small script as the program and makes a new key pair for each
 * test. A test then writes a signature, or leaves it out, and calls Check with a public key. A
 * missing file and an unusable key get verdicts of their own, apart from a signature that does not
 * match.
 */
#include "fakes/temp_dir.h"
#include "update/setupsignature.h"
#include "update/update_fixtures.h"

#include <gtest/gtest.h>

namespace pellmara {
namespace {

class SetupSignatureTest : public ::testing::Test {
protected:
    SetupSignatureTest()
        : program_(folder_.Write("pellmara-setup", "#!/bin/sh\necho setup\n")) {}

    SignatureCheck Check(const std::string& publicKey) const {
        return CheckSetupSignature(program_, program_.string() + ".sig", publicKey);
    }
    void WriteSignature(const std::string& signature) const { folder_.Write("pellmara-setup.sig", signature); }

    const test::PublisherKey publisher_;
    // Must stay declared before program_, whose initializer writes into this folder: members are
    // built in declaration order.
    test::TempDir folder_{"pellmara-signature"};
    const std::filesystem::path program_;
};

TEST_F(SetupSignatureTest, TheRightSignatureOfTheProgramIsValid) {
    WriteSignature(publisher_.Sign("#!/bin/sh\necho setup\n"));
    EXPECT_EQ(Check(publisher_.PublicPem()), SignatureCheck::Valid);
}

TEST_F(SetupSignatureTest, AChangedProgramOrAnotherKeysSignatureIsInvalid) {
    WriteSignature(publisher_.Sign("#!/bin/sh\necho setup\n"));
    folder_.Write("pellmara-setup", "#!/bin/sh\necho tampered\n");
    EXPECT_EQ(Check(publisher_.PublicPem()), SignatureCheck::Invalid);

    // This signature fits the changed program, so only the key is wrong here.
    const test::PublisherKey other;
    WriteSignature(other.Sign("#!/bin/sh\necho tampered\n"));
    EXPECT_EQ(Check(publisher_.PublicPem()), SignatureCheck::Invalid);
}

TEST_F(SetupSignatureTest, AMalformedSignatureIsInvalid) {
    const std::string good = publisher_.Sign("#!/bin/sh\necho setup\n");
    // A good signature has 64 bytes; these have 0, 63, 65 and 64. The empty file counts as
    // Invalid, not as NoSignature.
    for (const std::string& signature : {std::string(), good.substr(0, 63), good + "x", std::string(64, '\0')}) {
        WriteSignature(signature);
        EXPECT_EQ(Check(publisher_.PublicPem()), SignatureCheck::Invalid) << signature.size() << " bytes";
    }
}

TEST_F(SetupSignatureTest, NoSignatureFile) {
    EXPECT_EQ(Check(publisher_.PublicPem()), SignatureCheck::NoSignature);
}

TEST_F(SetupSignatureTest, WithoutAnUsableKeyNothingIsTrusted) {
    WriteSignature(publisher_.Sign("#!/bin/sh\necho setup\n"));
    EXPECT_EQ(Check(""), SignatureCheck::NoPublisherKey);
    EXPECT_EQ(Check("-----BEGIN PUBLIC KEY-----\nnot base64\n-----END PUBLIC KEY-----\n"),
              SignatureCheck::NoPublisherKey);
    // This key is well formed but of another kind than the Ed25519 keys used for signing.
    EXPECT_EQ(Check(test::PublisherKey::RsaPublicPem()), SignatureCheck::NoPublisherKey);
}

TEST_F(SetupSignatureTest, AProgramOverTheLimitIsNotRead) {
    WriteSignature(publisher_.Sign("#!/bin/sh\necho setup\n"));
    // The script is 21 bytes long, over the limit of 10, so even its right signature gives
    // Invalid.
    EXPECT_EQ(CheckSetupSignature(program_, program_.string() + ".sig", publisher_.PublicPem(), 10),
              SignatureCheck::Invalid);
}

} // namespace
} // namespace pellmara
