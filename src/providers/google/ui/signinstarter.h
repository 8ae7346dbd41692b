#pragma once
// How the Google page starts a sign-in: a running session it can hand a pasted code to and abandon by destroying it.
// The program starts GoogleSignIn; tests start sessions they answer themselves.

#include "providers/google/googlesignin.h"

#include <functional>
#include <memory>
#include <string>

namespace pellmara {

class MainLoop;

class SignInSession {
public:
    virtual ~SignInSession() = default;
    virtual void SubmitCode(const std::string& pastedCode) = 0;
};

// Starts a sign-in with the client, the consent page opened through openUrl; done runs on the GUI thread and may
// destroy the session. Throws std::system_error when the sign-in cannot start.
using SignInStarter = std::function<std::unique_ptr<SignInSession>(const OAuthClient& client, const UrlOpener& openUrl,
                                                                   GoogleSignIn::DoneHandler done)>;

// The real sign-in on the program's loop.
SignInStarter GoogleSignInStarter(MainLoop& loop);

} // namespace pellmara
