/*
 * Turns raw iCalendar text into one unfolded string and refuses it early when it is too large,
 * nested too deeply or cut off. PrepareICalendarText drops a byte order mark, joins folded lines
 * in a buffer and hands each joined line to a ComponentTree, which follows the BEGIN and END
 * lines. Finish has to come after the last Take, since only then is it known whether a calendar
 * was seen and nothing is left open. A broken rule is reported by throwing IcsError.
 */
#include "providers/common/icstext.h"

#include <string>

namespace pellmara {
namespace {

// The prefix must be given in upper case, because only the ASCII letters of the text are folded:
// "begin:vevent" matches "BEGIN:", but a prefix of "begin:" would match nothing.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != prefix[i]) {
            return false;
        }
    }
    return true;
}

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// Counts the components and their depth line by line, so that nothing the parser builds can be deeper or more
// numerous than the bounds.
class ComponentTree {
public:
    void Take(std::string_view line, std::size_t lineNumber) {
        if (StartsWithIgnoringCase(line, "BEGIN:")) {
            if (++count_ > kMaxICalendarComponents) {
                throw IcsError("more than " + std::to_string(kMaxICalendarComponents) + " components");
            }
            // Tested before the write to open_, whose size is this same bound: with eight
            // components open the index would be 8, one past the end.
            if (depth_ == kMaxICalendarNesting) {
                throw IcsError("components nested deeper than " + std::to_string(kMaxICalendarNesting) + " at line " +
                               std::to_string(lineNumber));
            }
            open_[depth_++] = {std::string(WithoutLineEnd(line).substr(0, kNameLength)), lineNumber};
            calendarSeen_ = calendarSeen_ || StartsWithIgnoringCase(line, "BEGIN:VCALENDAR");
        } else if (StartsWithIgnoringCase(line, "END:")) {
            if (depth_ == 0) {
                throw IcsError("line " + std::to_string(lineNumber) + " ends a component that was not begun");
            }
            --depth_;
        }
    }

    void Finish() const {
        if (!calendarSeen_) {
            throw IcsError("no BEGIN:VCALENDAR: the text is not an iCalendar file");
        }
        if (depth_ != 0) {
            const auto& [name, line] = open_[depth_ - 1];
            throw IcsError("the text ends inside " + name + " of line " + std::to_string(line) + " (cut off?)");
        }
    }

private:
    static constexpr std::size_t kNameLength = 40;
    struct OpenComponent {
        std::string Name;
        std::size_t Line = 0;
    };
    OpenComponent open_[kMaxICalendarNesting];
    std::size_t depth_ = 0;
    std::size_t count_ = 0;
    bool calendarSeen_ = false;
};

} // namespace

std::string PrepareICalendarText(std::string_view text) {
    if (text.size() > kMaxICalendarBytes) {
        throw IcsError("the calendar has " + std::to_string(text.size()) + " bytes, more than " +
                       std::to_string(kMaxICalendarBytes));
    }
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::string unfolded;
    unfolded.reserve(text.size());
    ComponentTree tree;
    std::size_t lineNumber = 1;
    std::size_t lineStart = 0; // in unfolded: where the line being joined began
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t end = text.find('\n', position);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (next < text.size() && (text[next] == ' ' || text[next] == '\t')) {
            // A folded line goes on after the break and the one white space.
            const std::size_t contentEnd = end > position && text[end - 1] == '\r' ? end - 1 : end;
            // For "SUMMARY:ab\r\n cd\r\n" this appends "SUMMARY:ab" without its line end, and
            // position moves past the space to "cd", so the buffer comes to hold
            // "SUMMARY:abcd\r\n". lineStart stays put until the whole line is joined.
            unfolded.append(text.substr(position, contentEnd - position));
            position = next + 1;
            ++lineNumber;
            continue;
        }
        unfolded.append(text.substr(position, next - position));
        if (end != std::string_view::npos) {
            tree.Take(std::string_view(unfolded).substr(lineStart), lineNumber);
            lineStart = unfolded.size();
        }
        position = next;
        ++lineNumber;
    }
    // A last line without a line feed was appended but not taken in the loop, so it is taken here.
    // When the text ends in a line feed the view is empty and counts for nothing.
    tree.Take(std::string_view(unfolded).substr(lineStart), lineNumber);
    tree.Finish();
    return unfolded;
}

} // namespace pellmara
