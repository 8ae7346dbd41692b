// Pellmara: a calendar in the notification area.

#include "app/commandline.h"
#include "app/displayplatform.h"
#include "app/program.h"
#include "app/trayapplication.h"
#include "platform/version.h"

#include <iostream>

namespace {

constexpr int kUsageError = 2;

// Help and version are answered before anything needs a display.
std::optional<int> AnswerWithoutDisplay(pellmara::CommandLineOptions& commandLine, int argc, char** argv) {
    switch (commandLine.Parse(pellmara::ProcessArguments(argc, argv)).kind) {
    case pellmara::CommandLineRequest::Kind::ShowHelp:
        std::cout << commandLine.HelpText();
        return 0;
    case pellmara::CommandLineRequest::Kind::ShowVersion:
        std::cout << commandLine.VersionText();
        return 0;
    default:
        return std::nullopt;
    }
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
