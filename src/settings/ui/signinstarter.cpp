/*
 * Binds the main loop into a function that starts Google sign-ins, each returned as a session that
 * owns its sign-in and passes pasted codes to it.
 */
#include "settings/ui/signinstarter.h"

#include <utility>

namespace pellmara {

namespace {

class GoogleSignInSession final : public ISignInSession {
public:
    GoogleSignInSession(IMainLoop& loop, const TAuthInformation& client, const TUrlOpener& openUrl,
                        TGoogleSignIn::DoneHandler done)
        : signIn_(loop, client, openUrl, std::move(done)) {}

    void SubmitCode(const std::string& pastedCode) override { signIn_.SubmitCode(pastedCode); }

private:
    TGoogleSignIn signIn_;
};

} // namespace

TSignInStarter GoogleSignInStarter(IMainLoop& loop) {
    // Only a reference to loop is captured, so loop must outlive the returned starter.
    return [&loop](const TAuthInformation& client, const TUrlOpener& openUrl, TGoogleSignIn::DoneHandler done) {
        return std::make_unique<GoogleSignInSession>(loop, client, openUrl, std::move(done));
    };
}

} // namespace pellmara
