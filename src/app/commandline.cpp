/*
 * Declares the options on a Qt parser and turns an argument list into one CommandLineRequest that
 * tells the caller what to do and, for a refusal, what to print. Parse has to run first: it stores
 * the arguments and the program name that UnknownOption, HelpText and ShowHelpWithQtOptions use
 * later.
 */
#include "app/commandline.h"

#include "platform/version.h"
#include "settings/translations.h"

#include <QRegularExpression>
#include <cstdlib>

namespace pellmara {

namespace {

// Added by QCommandLineParser::addHelpOption beside --help.
const QString kHelpAll = QStringLiteral("help-all");

} // namespace

// The two built-in options are added to parser_ inside the initializer list, so parser_ has to
// stay declared before them. The locale texts are copied here; a later change of language does not
// reach them.
CommandLineOptions::CommandLineOptions()
    : help_(parser_.addHelpOption())
    , version_(parser_.addVersionOption())
    , demo_(QStringLiteral("demo"), QString::fromStdString(LocaleTexts().demoOption)) {
    parser_.setApplicationDescription(QString::fromStdString(LocaleTexts().smallDescription));
    parser_.addOption(demo_);
}

CommandLineRequest CommandLineOptions::Parse(const QStringList& arguments) {
    arguments_ = arguments;
    if (!arguments.isEmpty()) {
        programName_ = arguments.front();
    }
    // Unlike process, parse neither prints nor exits. It still records the options it knows when
    // others fail, so "--help --bogus" gives ShowHelp and not Refuse.
    const bool parsed = parser_.parse(arguments);
    if (parser_.isSet(kHelpAll)) {
        return {CommandLineRequest::Kind::ShowQtHelp, {}};
    }
    if (parser_.isSet(help_)) {
        return {CommandLineRequest::Kind::ShowHelp, {}};
    }
    if (parser_.isSet(version_)) {
        return {CommandLineRequest::Kind::ShowVersion, {}};
    }
    if (!parsed) {
        if (!parser_.unknownOptionNames().isEmpty()) {
            return {CommandLineRequest::Kind::Refuse,
                    FormatText(LocaleTexts().unknownArgument, UnknownOption(parser_.unknownOptionNames().front()))};
        }
        // Reached when every option is known but misused, such as "--demo=1", a value for an
        // option that takes none.
        return {CommandLineRequest::Kind::Refuse, parser_.errorText().toStdString()};
    }
    if (!parser_.positionalArguments().isEmpty()) {
        return {CommandLineRequest::Kind::Refuse,
                FormatText(LocaleTexts().unknownArgument, parser_.positionalArguments().front().toStdString())};
    }
    CommandLineRequest request;
    request.demo = parser_.isSet(demo_);
    return request;
}

std::string CommandLineOptions::UnknownOption(const QString& name) const {
    // The parser names the option without its dashes and value; the user is shown what they typed.
    for (qsizetype index = 1; index < arguments_.size(); ++index) {
        const QString& argument = arguments_[index];
        // "--foo=3" is cut at "=" to "--foo" and stripped to "foo", which then matches the
        // parser's name.
        if (argument.startsWith('-') && argument.section('=', 0, 0).remove(QRegularExpression("^-+")) == name) {
            return argument.toStdString();
        }
    }
    // Bundled short options end here: "-xy" is reported as "x", which equals no whole argument, so
    // "-x" is shown.
    return "-" + name.toStdString();
}

std::string CommandLineOptions::HelpText() const {
    // Without an application object Qt cannot know the program's name.
    QString text = parser_.helpText();
    text.replace(QStringLiteral("<executable_name>"), programName_);
    return text.toStdString();
}

void CommandLineOptions::ShowHelpWithQtOptions() {
    // arguments_ must still hold the --help-all that Parse found, as that is what makes process
    // end here.
    parser_.process(arguments_);
    std::exit(EXIT_SUCCESS); // not reached: process shows the help and ends the process
}

std::string CommandLineOptions::VersionText() const {
    return std::string("Pellmara ") + kFileVersion + "\n";
}

QStringList ProcessArguments(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

} // namespace pellmara
