#pragma once
// The program's command line. The options are declared in one place, so a new one is a line there and a field of
// CommandLineRequest.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <string>

namespace pellmara {

struct CommandLineRequest {
    enum class Kind {
        Run,         // start the program
        ShowHelp,    // print HelpText and end
        ShowVersion, // print VersionText and end
        ShowQtHelp,  // ShowHelpWithQtOptions, once the application object exists
        Refuse,      // print error and end with a failure
    };
    Kind kind = Kind::Run;
    std::string error;
    // Run the demo: the sample calendar alone, in a throw-away data folder.
    bool demo = false;
};

class CommandLineOptions {
public:
    CommandLineOptions();

    // Reads the arguments, the program name first. Help and version win over anything else on the line, so they
    // are answered even before the application object has taken the options of its own (-platform, -display).
    CommandLineRequest Parse(const QStringList& arguments);

    std::string HelpText() const;
    std::string VersionText() const;
    // Prints the help with the options of the application object and ends the process, as Qt does.
    [[noreturn]] void ShowHelpWithQtOptions();

private:
    // The argument that named the unknown option name, as it was typed.
    std::string UnknownOption(const QString& name) const;

    QCommandLineParser parser_;
    QCommandLineOption help_;
    QCommandLineOption version_;
    QCommandLineOption demo_;
    QString programName_ = QStringLiteral("pellmara");
    QStringList arguments_;
};

// The arguments as the process got them, decoded from the locale's encoding.
QStringList ProcessArguments(int argc, const char* const* argv);

} // namespace pellmara
