/*
 * Wraps a GoogleSignIn in the session interface the page holds: the starter builds one per call,
 * pasted codes are forwarded to it, and destroying the session destroys the sign-in.
 */
#include "providers/google/ui/signinstarter.h"

#include <utility>

namespace pellmara {

namespace {

class GoogleSignInSession final : public SignInSession {
public:
    GoogleSignInSession(MainLoop& loop, const OAuthClient& client, const UrlOpener& openUrl,
                        GoogleSignIn::DoneHandler done)
        : signIn_(loop, client, openUrl, std::move(done)) {}

    void SubmitCode(const std::string& pastedCode) override { signIn_.SubmitCode(pastedCode); }

private:
    GoogleSignIn signIn_;
};

} // namespace

SignInStarter GoogleSignInStarter(MainLoop& loop) {
    // The loop is captured by reference, so it must outlive the starter.
    return [&loop](const OAuthClient& client, const UrlOpener& openUrl, GoogleSignIn::DoneHandler done) {
        return std::make_unique<GoogleSignInSession>(loop, client, openUrl, std::move(done));
    };
}

} // namespace pellmara
