// Pellmara: a calendar in the notification area.

#include "app/application.h"
#include "app/commandline.h"
#include "app/displayplatform.h"
#include "app/program.h"
#include "google/googleimplementation.h"
#include "ical/icalimplementation.h"
#include "platform/version.h"

#include <iostream>

namespace {

constexpr int kUsageError = 2;

// Help and version are answered before anything needs a display.
std::optional<int> AnswerWithoutDisplay(pellmara::TCommandLine& commandLine, int argc, char** argv) {
    switch (commandLine.Parse(pellmara::ProcessArguments(argc, argv)).kind) {
    case pellmara::TCommandLineRequest::Kind::ShowHelp:
        std::cout << commandLine.HelpText();
        return 0;
    case pellmara::TCommandLineRequest::Kind::ShowVersion:
        std::cout << commandLine.VersionText();
        return 0;
    default:
        return std::nullopt;
    }
}

} // namespace

int main(int argc, char** argv) {
    pellmara::TCommandLine commandLine;
    if (const auto answered = AnswerWithoutDisplay(commandLine, argc, argv)) {
        return *answered;
    }
    pellmara::AskForDisplayPlatform();
    QGuiApplication::setDesktopFileName(pellmara::kApplicationId);
    pellmara::TmoApplication application(argc, argv);
    // The application object has taken its own options; what is left must be ours.
    const auto request = commandLine.Parse(QCoreApplication::arguments());
    if (request.kind == pellmara::TCommandLineRequest::Kind::ShowQtHelp) {
        commandLine.ShowHelpWithQtOptions();
    }
    if (request.kind == pellmara::TCommandLineRequest::Kind::Refuse) {
        std::cerr << request.error << "\n";
        return kUsageError;
    }
    pellmara::TRunPlaces places;
    if (request.demo) {
        auto demo = pellmara::MakeDemoPlaces();
        if (!demo) {
            return 1;
        }
        places = std::move(*demo);
    }
    pellmara::TPluginRegistry plugins;
    const pellmara::TGoogleAuthSource buildClient = pellmara::BuildWorkerAuthInformation;
    pellmara::RegisterGoogleProvider(plugins, pellmara::ProgramMainLoop(), pellmara::ProgramWorkerThreads(),
                                     buildClient);
    pellmara::RegisterICalendarProvider(plugins, pellmara::ProgramMainLoop(), pellmara::ProgramWorkerThreads());
    return pellmara::RunProgram(application, std::move(plugins), buildClient, {}, std::move(places));
}
