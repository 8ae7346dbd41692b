#pragma once
// The text of an iCalendar file made ready for the parser: without a UTF-8 byte order mark, with folded lines
// joined, and checked to be a bounded, complete tree of components before any of it is built.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pellmara {

// What failed in reading an iCalendar text, with the line or the bound it failed on.
class IcsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMaxICalendarBytes = 64u * 1024u * 1024u;
inline constexpr std::size_t kMaxICalendarComponents = 500'000;
inline constexpr std::size_t kMaxICalendarNesting = 8;

// The unfolded text (CRLF and LF line ends both accepted and kept). Throws IcsError for a text over
// kMaxICalendarBytes, without BEGIN:VCALENDAR, with more than kMaxICalendarComponents components or nesting deeper
// than kMaxICalendarNesting, with an END that closes nothing, and for one that ends inside a component (a cut-off
// download).
std::string PrepareICalendarText(std::string_view text);

} // namespace pellmara
