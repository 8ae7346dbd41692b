// Pellmara: a calendar in the notification area.

#include "app/commandline.h"
#include "app/displayplatform.h"
#include "app/program.h"
#include "app/trayapplication.h"
#include "platform/version.h"
#include "settings/translations.h"

#include <iostream>
#include <string_view>

namespace {

constexpr int kUsageError = 2;

// Whether a display platform was chosen on the command line ("-platform offscreen"), which Qt takes before we do.
bool PlatformArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform") {
            return true;
        }
    }
    return false;
}

// Help and version are answered before anything needs a display; without a display a wrong option is refused as
// it would be with one, and anything else ends with one line rather than Qt's abort.
std::optional<int> AnswerWithoutDisplay(pellmara::CommandLineOptions& commandLine, int argc, char** argv) {
    const pellmara::CommandLineRequest request = commandLine.Parse(pellmara::ProcessArguments(argc, argv));
    switch (request.kind) {
    case pellmara::CommandLineRequest::Kind::ShowHelp:
        std::cout << commandLine.HelpText();
        return 0;
    case pellmara::CommandLineRequest::Kind::ShowVersion:
        std::cout << commandLine.VersionText();
        return 0;
    default:
        break;
    }
    if (pellmara::HasDisplay(pellmara::ReadSessionDisplays()) || PlatformArgument(argc, argv)) {
        return std::nullopt; // the application object takes its own options first; the rest is checked then
    }
    if (request.kind == pellmara::CommandLineRequest::Kind::Refuse) {
        std::cerr << request.error << "\n";
        return kUsageError;
    }
    std::cerr << pellmara::LocaleTexts().noDisplay << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    pellmara::CommandLineOptions commandLine;
    if (const auto answered = AnswerWithoutDisplay(commandLine, argc, argv)) {
        return *answered;
    }
    pellmara::AskForDisplayPlatform();
    QGuiApplication::setDesktopFileName(pellmara::kApplicationId);
    pellmara::TrayApplication application(argc, argv);
    // The application object has taken its own options; what is left must be ours.
    const auto request = commandLine.Parse(QCoreApplication::arguments());
    if (request.kind == pellmara::CommandLineRequest::Kind::ShowQtHelp) {
        commandLine.ShowHelpWithQtOptions();
    }
    if (request.kind == pellmara::CommandLineRequest::Kind::Refuse) {
        std::cerr << request.error << "\n";
        return kUsageError;
    }
    pellmara::RunPlaces places;
    if (request.demo) {
        auto demo = pellmara::MakeDemoPlaces();
        if (!demo) {
            return 1;
        }
        places = std::move(*demo);
    }
    return pellmara::RunProgram(application,
                                pellmara::LinkProviders(pellmara::ProgramMainLoop(), pellmara::ProgramWorkerThreads(),
                                                        pellmara::BuildWorkerAuthInformation),
                                {}, std::move(places));
}
