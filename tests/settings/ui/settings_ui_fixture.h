/*
 * Gives widget tests a settings store, its translations and the wizard's calendar pages, with
 * sign-ins, opened addresses and file choices recorded or answered by the test. A test writes its
 * settings, calls Load, then builds the pages and hands them to the window it examines. A page's
 * sign-in goes through FakeSignIns, which keeps a record of each request so the test can answer it
 * through Last. Settings and Localization dereference what Load creates, so Load has to come
 * first.
 */
#pragma once
// A settings store with the shipped locale files in a temporary folder, a localization over it, and sign-ins the
// test answers itself.

#include "providers/google/ui/googlecalendarpage.h"
#include "providers/ics/ui/icscalendarpage.h"
#include "settings/settings_fixture.h"
#include "settings/translations.h"

#include <QWidget>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellmara::test {

// A sign-in the test finishes by calling Done; destroying the session marks it abandoned.
struct FakeSignIn {
    OAuthClient Client;
    GoogleSignIn::DoneHandler Done;
    std::vector<std::string> Codes;
    bool Abandoned = false;
};

class FakeSignIns {
public:
    // The starter captures this object, so the FakeSignIns must outlive every page that holds the
    // starter.
    SignInStarter Starter() {
        return [this](const OAuthClient& client, const UrlOpener& openUrl, GoogleSignIn::DoneHandler done) {
            // The record is shared with the session, so a test can still read Codes and Abandoned
            // after the page has dropped its session.
            auto signIn = std::make_shared<FakeSignIn>(FakeSignIn{client, std::move(done), {}, false});
            started_.push_back(signIn);
            openUrl("https://accounts.example/consent?client_id=" + client.ClientId);
            return std::make_unique<Session>(signIn);
        };
    }
    // The reference stays valid when further sign-ins start, because the vector holds pointers to
    // the records and not the records themselves.
    FakeSignIn& Last() {
        if (started_.empty()) {
            throw std::logic_error("no sign-in was started");
        }
        return *started_.back();
    }
    std::size_t Count() const { return started_.size(); }

private:
    class Session final : public SignInSession {
    public:
        explicit Session(std::shared_ptr<FakeSignIn> signIn)
            : signIn_(std::move(signIn)) {}
        ~Session() override {
            signIn_->Abandoned = true;
            signIn_->Done = nullptr; // never after the session is gone
        }
        void SubmitCode(const std::string& code) override { signIn_->Codes.push_back(code); }

    private:
        std::shared_ptr<FakeSignIn> signIn_;
    };
    std::vector<std::shared_ptr<FakeSignIn>> started_;
};

inline SignInResult SignedIn(const std::string& account, std::vector<GoogleCalendarChoice> calendars) {
    SignInResult result;
    result.Access.TokenType = "Bearer";
    // Derived from the account so a test can tell whose sign-in was stored: "me@x" gives
    // "1//refresh-me@x".
    result.Access.RefreshToken = "1//refresh-" + account;
    result.Account = account;
    result.Calendars = std::move(calendars);
    return result;
}

inline OAuthClient BuildTestClient() {
    return {"build-client.apps.googleusercontent.com", "build-secret", {}, {}};
}

// Searches all levels below root by type and object name. A missing widget throws, which
// GoogleTest reports with the name as a failure of that one test, where a null pointer would end
// the whole program.
template <typename Widget> Widget& Find(const QWidget& root, const char* name) {
    auto* widget = root.findChild<Widget*>(name);
    if (widget == nullptr) {
        throw std::logic_error(std::string("no widget ") + name);
    }
    return *widget;
}

class SettingsUiTest : public SettingsTest {
protected:
    void SetUp() override {
        for (const char* code : {"en-us", "ru-ru"}) {
            const std::string name = std::string("locale_") + code + ".json";
            Home().Write("data/locale/" + name,
                         ReadFile(std::filesystem::path(PELLMARA_SEED_DATA_DIR) / "locale" / name));
        }
    }
    // Loads the store (settings.json as written by WriteSettings, if at all) and the localization.
    void Load() {
        settings_ = std::make_unique<SettingsStore>(Locations());
        localization_ = std::make_unique<Translations>(*settings_);
    }
    GooglePageServices GoogleServices(bool withBuildClient = true) {
        GooglePageServices services;
        services.StartSignIn = signIns_.Starter();
        services.OpenUrl = [this](const std::string& url) {
            opened_.push_back(url);
            return true;
        };
        if (withBuildClient) {
            services.BuildClient = BuildTestClient;
        }
        // The path is read when the page asks for it, so a test may set chosenClientFile_ after
        // building the pages.
        services.ChooseClientFile = [this](QWidget&, const Translations&) { return chosenClientFile_; };
        return services;
    }
    // The wizard's kinds as the program offers them, the pages with the services given; they live as long as the
    // fixture.
    const CalendarPages& Pages(GooglePageServices google, IcsPageServices ics = {}) {
        // Starts from an empty set, so a second call does not register a kind twice. The reference
        // returned earlier then shows the new pages.
        pages_ = CalendarPages();
        RegisterGooglePage(pages_, std::move(google));
        RegisterIcsPage(pages_, std::move(ics));
        pages_.Announce("calDavCalendar");
        return pages_;
    }
    const CalendarPages& Pages(bool withBuildClient = true) { return Pages(GoogleServices(withBuildClient)); }

    SettingsStore& Settings() { return *settings_; }
    const Translations& Localization() { return *localization_; }
    FakeSignIns& SignIns() { return signIns_; }
    std::vector<std::string> opened_;
    std::string chosenClientFile_;

private:
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Translations> localization_;
    FakeSignIns signIns_;
    CalendarPages pages_;
};

} // namespace pellmara::test
