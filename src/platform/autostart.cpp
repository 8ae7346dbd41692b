/*
 * Keeps a desktop entry that starts the program at logon, and tells whether the entry there now
 * does so. EntryText quotes the path as an Exec argument and then escapes it as a string value;
 * ReadAutostartProgram checks the syntax of the whole text and undoes both layers in reverse
 * order. Enable ends by calling IsEnabled, so a path that does not survive writing and reading
 * back counts as not enabled. The object holds just the two paths, and the state is read from the
 * disk each time.
 */
#include "platform/autostart.h"

#include "platform/paths.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace pellmara {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMainGroup = "Desktop Entry";

// Characters that make an Exec argument need quotes, and those that must be escaped inside the quotes.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";
// Writer and reader share this set: QuoteExecArgument puts a backslash before these, and
// FirstExecArgument refuses a backslash before anything else.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";
// Quote and escape characters that a bare argument cannot hold without quoting rules we would have to guess.
constexpr std::string_view kNotInBareArgument = "\"'\\`";

bool Contains(std::string_view set, char c) {
    return set.find(c) != std::string_view::npos;
}

// The argument is quoted as a whole or not at all. For example, /opt/my app/50% becomes "/opt/my
// app/50%%", while /opt/app stays bare.
std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted;
    const bool needsQuotes = argument.find_first_of(kReservedInExec) != std::string::npos;
    if (needsQuotes) {
        quoted += '"';
    }
    for (const char c : argument) {
        // The percent sign is not in kEscapedInQuotes, so it reaches the second branch and is
        // doubled with or without quotes.
        if (needsQuotes && Contains(kEscapedInQuotes, c)) {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%'; // a literal percent sign, not a field code
        }
        quoted += c;
    }
    if (needsQuotes) {
        quoted += '"';
    }
    return quoted;
}

// The escapes of a string value; applied to the Exec value after its quoting.
std::string EscapeStringValue(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Reverses EscapeStringValue and also takes \s for a space, which that function does not write. A
// backslash at the end or before any other character makes the whole value unusable.
std::optional<std::string> UnescapeStringValue(std::string_view value) {
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            plain += value[i];
            continue;
        }
        // Steps onto the character after the backslash, so an escaped backslash is consumed as a
        // pair and cannot start another escape.
        if (++i == value.size()) {
            return std::nullopt;
        }
        switch (value[i]) {
        case 's':
            plain += ' ';
            break;
        case 'n':
            plain += '\n';
            break;
        case 't':
            plain += '\t';
            break;
        case 'r':
            plain += '\r';
            break;
        case '\\':
            plain += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return plain;
}

bool IsArgumentSeparator(char c) {
    return c == ' ' || c == '\t';
}

// "%%" is a literal percent sign; any other field code cannot be part of the program's path.
std::optional<std::string> DecodePercentSigns(std::string_view argument) {
    std::string decoded;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] == '%') {
            if (i + 1 == argument.size() || argument[i + 1] != '%') {
                return std::nullopt;
            }
            // Skips the first sign of the pair; the second is appended below.
            ++i;
        }
        decoded += argument[i];
    }
    return decoded;
}

// The first argument of an (already unescaped) Exec value: the program.
std::optional<std::string> FirstExecArgument(std::string_view exec) {
    std::string argument;
    std::size_t i = 0;
    // Quotes count only when they open the value and enclose the whole argument. From "/opt/my
    // app/run" --tray this takes /opt/my app/run and ignores what follows the separator.
    if (!exec.empty() && exec.front() == '"') {
        for (i = 1; i < exec.size() && exec[i] != '"'; ++i) {
            // The escaped character is consumed here, so the loop condition does not see an
            // escaped quote and does not take it for the closing one.
            if (exec[i] == '\\') {
                if (++i == exec.size() || !Contains(kEscapedInQuotes, exec[i])) {
                    return std::nullopt;
                }
            }
            argument += exec[i];
        }
        if (i == exec.size()) {
            return std::nullopt; // no closing quote
        }
        ++i;
        if (i < exec.size() && !IsArgumentSeparator(exec[i])) {
            return std::nullopt; // text glued to the closing quote
        }
    } else {
        // An unquoted program ends at the first blank. A quote, backslash or backtick in it gives
        // nothing, so /opt/"my app" is refused rather than half read.
        for (; i < exec.size() && !IsArgumentSeparator(exec[i]); ++i) {
            if (Contains(kNotInBareArgument, exec[i])) {
                return std::nullopt;
            }
            argument += exec[i];
        }
    }
    // Percent signs are decoded once the quotes are gone, since they are doubled inside quotes as
    // well. An empty program, as from Exec="", is refused.
    auto program = DecodePercentSigns(argument);
    if (!program || program->empty()) {
        return std::nullopt;
    }
    return program;
}

// A key with an optional locale suffix: Name, Name[de_DE@euro].
bool IsKey(std::string_view key) {
    const std::size_t bracket = key.find('[');
    // Without a bracket, find gives npos and substr takes the whole key as the name.
    const std::string_view name = key.substr(0, bracket);
    if (name.empty() || name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-") !=
                            std::string_view::npos) {
        return false;
    }
    if (bracket == std::string_view::npos) {
        return true;
    }
    const std::string_view locale = key.substr(bracket + 1);
    // The closing bracket must be the only one and come last. For Name[de] the rest is "de]", size
    // 3, with its first bracket at 2, so it passes; Name[] leaves "]", size 1, and fails.
    return locale.size() >= 2 && locale.back() == ']' && locale.find_first_of("[]") == locale.size() - 1;
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The keys of the [Desktop Entry] group, or nothing when the text breaks the desktop entry syntax anywhere
// (a line that is no group, key or comment; a key outside any group; a group or a key given twice).
std::optional<std::map<std::string, std::string, std::less<>>> MainGroupKeys(std::string_view text) {
    std::map<std::string, std::string, std::less<>> keys;
    std::set<std::string, std::less<>> groups;
    std::optional<std::string> group;
    std::set<std::string, std::less<>> keysInGroup;
    while (!text.empty()) {
        // The last line may lack a newline: end is then npos, the line is all that remains, and
        // the text becomes empty, which ends the loop.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Accepts CRLF line ends; otherwise the carriage return would stay in values and after a
        // group's closing bracket.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The blank test comes first, so front() is not called on an empty line here or below.
        if (TrimBlanks(line).empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Three characters are the least for a name of one character, so [] is refused.
            if (line.size() < 3 || line.back() != ']') {
                return std::nullopt;
            }
            std::string name(line.substr(1, line.size() - 2));
            if (name.find_first_of("[]") != std::string::npos || !groups.insert(name).second) {
                return std::nullopt;
            }
            group = std::move(name);
            // Keys must be unique within their group only; the same key may appear again in
            // another group.
            keysInGroup.clear();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!group || equals == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = TrimBlanks(line.substr(0, equals));
        if (!IsKey(key) || !keysInGroup.emplace(key).second) {
            return std::nullopt;
        }
        // Keys of other groups have been checked by now but are not kept.
        if (*group == kMainGroup) {
            const std::string_view value = line.substr(equals + 1);
            // Drops the blanks after the equals sign and keeps trailing ones. For an empty or
            // blank value find_first_not_of gives npos, which min turns into the size, so the
            // value is empty instead of substr throwing.
            keys.emplace(key, value.substr(std::min(value.find_first_not_of(" \t"), value.size())));
        }
    }
    if (!groups.contains(kMainGroup)) {
        return std::nullopt;
    }
    return keys;
}

// The order of the two layers matters: /opt/a $b is first quoted to "/opt/a \$b", and the string
// escape then doubles the backslash, giving Exec="/opt/a \\$b".
std::string EntryText(const fs::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pellmara\n"
           "Exec=" +
           EscapeStringValue(QuoteExecArgument(program.string())) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

} // namespace

// value_or evaluates its argument first, so UserConfigHome() is called even when a folder is
// given.
Autostart::Autostart(fs::path programPath, std::optional<fs::path> autostartFolder)
    : programPath_(std::move(programPath))
    , entryPath_(std::move(autostartFolder).value_or(UserConfigHome() / "autostart") / "Pellmara.desktop") {}

bool Autostart::Enable() const {
    // The error code overload keeps a folder that cannot be made from throwing; an existing folder
    // is no error.
    std::error_code error;
    fs::create_directories(entryPath_.parent_path(), error);
    if (error) {
        return false;
    }
    try {
        WriteFileAtomically(entryPath_, EntryText(programPath_));
    } catch (const std::runtime_error&) {
        return false;
    }
    return IsEnabled();
}

bool Autostart::Disable() const {
    std::error_code error;
    // For a missing file remove returns false without setting an error. The entry is removed
    // whatever program it starts, unlike IsEnabled, which looks at the path.
    return fs::remove(entryPath_, error) && !error;
}

bool Autostart::IsEnabled() const {
    std::error_code error;
    if (!fs::is_regular_file(entryPath_, error)) {
        return false;
    }
    try {
        const auto program = ReadAutostartProgram(ReadFile(entryPath_));
        // Compares the native strings because path's own == goes by elements and would take
        // /opt//app and /opt/app as equal.
        return program && program->native() == programPath_.native();
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::optional<fs::path> ReadAutostartProgram(const std::string& entryText) {
    const auto keys = MainGroupKeys(entryText);
    if (!keys) {
        return std::nullopt;
    }
    const auto hidden = keys->find("Hidden");
    const auto gnomeEnabled = keys->find("X-GNOME-Autostart-enabled");
    const auto exec = keys->find("Exec");
    // GNOME marks an entry the user switched off with X-GNOME-Autostart-enabled=false instead of removing it.
    if ((hidden != keys->end() && hidden->second == "true") ||
        (gnomeEnabled != keys->end() && gnomeEnabled->second == "false") || exec == keys->end()) {
        return std::nullopt;
    }
    // Undoes the layers in reverse: "/opt/a \\$b" becomes "/opt/a \$b" here, and FirstExecArgument
    // then gives /opt/a $b.
    const auto value = UnescapeStringValue(exec->second);
    if (!value) {
        return std::nullopt;
    }
    auto program = FirstExecArgument(*value);
    if (!program) {
        return std::nullopt;
    }
    return fs::path(std::move(*program));
}

} // namespace pellmara
