/*
 * Writes and reads dates and times by letter patterns such as "dd.mm.yyyy hh:nn:ss". Tokenize
 * splits a pattern into tokens; FormatDateTime walks them to build text, while ParseDateTime walks
 * the same tokens with a Reader, gathers what it finds in Fields and lets Combine check and encode
 * the result. The separators, names and designators come from a FormatSettings, which is either
 * fixed in code or translated from the strftime formats of the user's locale. One default
 * FormatSettings is shared by the whole process behind a mutex and is filled on first use unless
 * it was set before.
 */
#include "platform/formatsettings.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pellmara {
namespace {

// One element of a parsed pattern.
struct Token {
    enum class Kind {
        Literal,
        Day,           // d, dd
        DayName,       // ddd (short), dddd (long)
        Month,         // m, mm
        MonthName,     // mmm (short), mmmm (long)
        Year,          // yy, yyyy
        Hour,          // h, hh
        Minute,        // n, nn (and m, mm right after an hour)
        Second,        // s, ss
        Millisecond,   // z, zzz
        Designator,    // ampm: the locale's designators
        LiteralAmPm,   // am/pm or a/p, in the pattern's letter case
    };
    Kind kind = Kind::Literal;
    // For a year, 1 means two digits and 2 means four; for milliseconds, 2 means three digits.
    int width = 1;  // 1: shortest form; 2: two digits or the long name
    std::string text;  // literal text, or the am/pm pattern as written
};

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool StartsWithNoCase(const std::string& text, std::size_t at, const std::string& prefix) {
    // The position is checked first so that the subtraction cannot wrap around. An empty prefix
    // never matches, which keeps an empty name in the settings from being taken as found.
    if (prefix.empty() || at > text.size() || text.size() - at < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[at + i]) != Lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

std::size_t RunLength(const std::string& pattern, std::size_t at) {
    std::size_t end = at;
    // Letter case is ignored, so "Dd" is a run of 2. Within the pattern the result is at least 1,
    // which is what moves Tokenize forward.
    while (end < pattern.size() && Lower(pattern[end]) == Lower(pattern[at])) {
        ++end;
    }
    return end - at;
}

// Tries quoted text first, then the am/pm forms, then runs of one repeated character. Characters
// with no meaning of their own become literal text, so an unclosed quote is the only error.
std::vector<Token> Tokenize(const std::string& pattern, const FormatSettings& settings) {
    std::vector<Token> tokens;
    bool afterHour = false;
    // Neighbouring pieces of literal text are joined into one token.
    const auto literal = [&](const std::string& text) {
        if (!tokens.empty() && tokens.back().kind == Token::Kind::Literal) {
            tokens.back().text += text;
        } else {
            tokens.push_back({Token::Kind::Literal, 1, text});
        }
    };
    std::size_t at = 0;
    while (at < pattern.size()) {
        const char c = pattern[at];
        const char lower = Lower(c);
        if (c == '\'' || c == '"') {
            // The closing quote must be the same character as the opening one, so each kind may
            // stand inside the other. Quoted text skips the switch below, and its '/' and ':' are
            // therefore not replaced by the separators.
            const std::size_t close = pattern.find(c, at + 1);
            if (close == std::string::npos) {
                throw std::invalid_argument("unterminated quote in date pattern \"" + pattern + "\"");
            }
            literal(pattern.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        // The am/pm forms must be recognised before single letters. Otherwise the "m" in "ampm"
        // would be read as a month or minute, and the slash in "am/pm" would turn into the date
        // separator. They leave afterHour alone, so "hh ampm mm" still ends in minutes.
        if (StartsWithNoCase(pattern, at, "ampm")) {
            tokens.push_back({Token::Kind::Designator, 1, {}});
            at += 4;
            continue;
        }
        if (StartsWithNoCase(pattern, at, "am/pm") || StartsWithNoCase(pattern, at, "a/p")) {
            const std::size_t length = StartsWithNoCase(pattern, at, "am/pm") ? 5 : 3;
            tokens.push_back({Token::Kind::LiteralAmPm, 1, pattern.substr(at, length)});
            at += length;
            continue;
        }
        const std::size_t run = RunLength(pattern, at);
        const int width = run >= 2 ? 2 : 1;
        switch (lower) {
        case 'd':
            tokens.push_back(run >= 3 ? Token{Token::Kind::DayName, run >= 4 ? 2 : 1, {}}
                                      : Token{Token::Kind::Day, width, {}});
            break;
        case 'm':
            // "hh:mm" gives minutes and "mm/dd" a month, while three or more letters name the
            // month even after an hour.
            if (run <= 2 && afterHour) {
                tokens.push_back({Token::Kind::Minute, width, {}});
            } else {
                tokens.push_back(run >= 3 ? Token{Token::Kind::MonthName, run >= 4 ? 2 : 1, {}}
                                          : Token{Token::Kind::Month, width, {}});
            }
            break;
        case 'y':
            // One or two letters give the two-digit year, three or more the four-digit one.
            tokens.push_back({Token::Kind::Year, run <= 2 ? 1 : 2, {}});
            break;
        case 'h':
            tokens.push_back({Token::Kind::Hour, width, {}});
            break;
        case 'n':
            tokens.push_back({Token::Kind::Minute, width, {}});
            break;
        case 's':
            tokens.push_back({Token::Kind::Second, width, {}});
            break;
        case 'z':
            tokens.push_back({Token::Kind::Millisecond, run >= 3 ? 2 : 1, {}});
            break;
        case '/':
            // Each '/' becomes the date separator of the settings, so with '.' the pattern "dd/mm"
            // writes "31.12".
            literal(std::string(run, settings.DateSeparator));
            break;
        case ':':
            literal(std::string(run, settings.TimeSeparator));
            break;
        default:
            literal(pattern.substr(at, run));
            break;
        }
        // The flag outlives separators and spaces, since they are not letters, and any letter
        // other than h clears it. In "hh:mm dd.mm" the first mm is therefore minutes and the
        // second, coming after dd, is the month.
        if (lower == 'h') {
            afterHour = true;
        } else if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            afterHour = false;
        }
        at += run;
    }
    return tokens;
}

// The whole pattern is searched before formatting because a designator usually follows the hour it
// affects.
bool HasDesignator(const std::vector<Token>& tokens) {
    for (const Token& token : tokens) {
        if (token.kind == Token::Kind::Designator || token.kind == Token::Kind::LiteralAmPm) {
            return true;
        }
    }
    return false;
}

std::string Padded(int value, int digits) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits) {
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    }
    return text;
}

// "am/pm" and "a/p" written in the pattern's own letter case.
std::string LiteralDesignator(const std::string& written, bool afternoon) {
    // Tokenize makes these tokens only from text with a slash, so one is found here: "AM/PM" gives
    // "AM" or "PM", "a/p" gives "a" or "p".
    const std::size_t slash = written.find('/');
    return afternoon ? written.substr(slash + 1) : written.substr(0, slash);
}

struct Fields {
    // An unset field differs from a zero one: Combine uses this to tell which parts the pattern
    // asked for.
    std::optional<int> year, month, day, hour, minute, second, millisecond;
    std::optional<bool> afternoon;
};

// Keeps a reading position in the text that only moves forward; a failed match throws through
// Fail, whose message quotes both text and pattern. It holds references, so both strings must
// outlive it.
class Reader {
public:
    Reader(const std::string& text, const std::string& pattern) : text_(text), pattern_(pattern) {}

    [[noreturn]] void Fail(const std::string& why) const {
        throw std::invalid_argument("cannot read \"" + text_ + "\" as \"" + pattern_ + "\": " + why);
    }
    bool AtEnd() const { return at_ >= text_.size(); }
    void SkipSpaces() {
        while (!AtEnd() && text_[at_] == ' ') {
            ++at_;
        }
    }
    // The digit limit lets fields stand without separators: "20240131" read as "yyyymmdd" splits
    // into 2024, 01 and 31. Fewer digits are accepted, but at least one is required. With at most
    // four digits asked for, the value cannot overflow.
    int Number(int maxDigits) {
        std::size_t digits = 0;
        int value = 0;
        while (!AtEnd() && digits < static_cast<std::size_t>(maxDigits) &&
               std::isdigit(static_cast<unsigned char>(text_[at_])) != 0) {
            value = value * 10 + (text_[at_] - '0');
            ++at_;
            ++digits;
        }
        if (digits == 0) {
            Fail("a number is expected at position " + std::to_string(at_ + 1));
        }
        lastDigits_ = static_cast<int>(digits);
        return value;
    }
    int LastDigits() const { return lastDigits_; }
    void Literal(const std::string& literal) {
        for (const char c : literal) {
            // A space in the literal consumes the whole run of spaces at the reading position;
            // other characters must match exactly, letter case included.
            if (c == ' ') {
                if (AtEnd() || text_[at_] != ' ') {
                    Fail("a space is expected at position " + std::to_string(at_ + 1));
                }
                SkipSpaces();
            } else if (AtEnd() || text_[at_] != c) {
                Fail(std::string("\"") + c + "\" is expected at position " + std::to_string(at_ + 1));
            } else {
                ++at_;
            }
        }
    }
    // The index of the longest name found at the reading position (letter case of ASCII ignored).
    template <std::size_t N>
    int OneOf(const std::array<std::string, N>& names) {
        int found = -1;
        std::size_t foundLength = 0;
        for (std::size_t i = 0; i < N; ++i) {
            // Requiring a longer match than the one found so far lets "June" win over "Jun" if
            // both are listed, and leaves the first of two equal names in place.
            if (names[i].size() > foundLength && StartsWithNoCase(text_, at_, names[i])) {
                found = static_cast<int>(i);
                foundLength = names[i].size();
            }
        }
        if (found < 0) {
            Fail("a name is expected at position " + std::to_string(at_ + 1));
        }
        at_ += foundLength;
        return found;
    }

private:
    const std::string& text_;
    const std::string& pattern_;
    std::size_t at_ = 0;
    int lastDigits_ = 0;
};

int WidenTwoDigitYear(int year) {
    // Two-digit years fall within fifty years either side of this year.
    const int thisYear = DecodeDate(Now()).year;
    // The window runs from 49 years back to 50 years ahead, so each two-digit value has one
    // reading. In 2024, 74 stays 2074 while 75 becomes 2075 and then 1975. The step forward
    // matters in the second half of a century: in 2060, 10 gives 2010 and then 2110.
    const int century = thisYear / 100 * 100;
    int widened = century + year;
    if (widened > thisYear + 50) {
        widened -= 100;
    } else if (widened <= thisYear - 50) {
        widened += 100;
    }
    return widened;
}

TDateTime Combine(const Fields& fields, const std::string& text, const std::string& pattern) {
    const auto fail = [&](const std::string& why) {
        throw std::invalid_argument("cannot read \"" + text + "\" as \"" + pattern + "\": " + why);
    };
    const bool hasDate = fields.year || fields.month || fields.day;
    const bool hasTime = fields.hour || fields.minute || fields.second || fields.millisecond;
    // Day names and am/pm marks do not count here, so a pattern made only of them is refused.
    if (!hasDate && !hasTime) {
        fail("the pattern names no date or time");
    }
    TDateTime date = 0;
    if (hasDate) {
        // A partial date such as month and year is refused, not completed, whereas missing time
        // fields are taken as zero.
        if (!fields.year || !fields.month || !fields.day) {
            fail("year, month and day are all needed");
        }
        if (!IsValidDate(*fields.year, *fields.month, *fields.day)) {
            fail("no such date");
        }
        date = EncodeDate(*fields.year, *fields.month, *fields.day);
    }
    TDateTime time = 0;
    if (hasTime) {
        int hour = fields.hour.value_or(0);
        if (fields.afternoon) {
            if (hour < 1 || hour > 12) {
                fail("no such hour on a 12-hour clock");
            }
            // The remainder turns 12 into 0 before the afternoon is added: 12 AM is hour 0, 12 PM
            // is 12 and 1 PM is 13.
            hour = hour % 12 + (*fields.afternoon ? 12 : 0);
        }
        const int minute = fields.minute.value_or(0);
        const int second = fields.second.value_or(0);
        const int millisecond = fields.millisecond.value_or(0);
        // Reader::Number yields no negative values, so upper limits are enough. Checking here,
        // before EncodeTime would throw, gives an error that quotes the text and pattern.
        if (hour > 23 || minute > 59 || second > 59 || millisecond > 999) {
            fail("no such time");
        }
        time = EncodeTime(hour, minute, second, millisecond);
    }
    // The time is subtracted before day zero, as in EncodeDateTime. Without a date, date is 0 and
    // the time stands alone.
    return date >= 0 ? date + time : date - time;
}

// Translation of the C library's LC_TIME formats (strftime conversions) into our patterns.
std::string QuotedLiteral(const std::string& literal) {
    for (const char c : literal) {
        // Letters must be quoted, or Tokenize would read the "d" of a word as a day. Pure
        // punctuation and spaces stay bare, so that FirstSeparator can find the separator among
        // them.
        if (std::isalpha(static_cast<unsigned char>(c)) != 0 || (c & 0x80) != 0) {
            return "\"" + literal + "\"";
        }
    }
    return literal;
}

// Collects literal text until a conversion arrives, then writes it out, quoted if needed, ahead of
// the matching pattern piece. "%d.%m.%Y" becomes "dd.mm.yyyy". A '%' at the very end is kept as
// literal text.
std::string FromStrftime(const std::string& format, locale_t locale, int depth = 0) {
    std::string pattern;
    std::string literal;
    const auto flush = [&] {
        pattern += QuotedLiteral(literal);
        literal.clear();
    };
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '%' || at + 1 >= format.size()) {
            literal += format[at];
            continue;
        }
        char conversion = format[++at];
        // Modifiers and padding flags are skipped and their effect is dropped, so "%-d" gives "dd"
        // like "%d". The bound check leaves a character to read.
        while ((conversion == 'E' || conversion == 'O' || conversion == '-' || conversion == '_' ||
                conversion == '0' || conversion == '^' || conversion == '#') &&
               at + 1 < format.size()) {
            conversion = format[++at];
        }
        std::string piece;
        switch (conversion) {
        case 'd': piece = "dd"; break;
        case 'e': piece = "d"; break;
        case 'm': piece = "mm"; break;
        case 'y':
        case 'Y': piece = "yyyy"; break;  // a two-digit year is widened so no century is lost
        case 'b':
        case 'h': piece = "mmm"; break;
        case 'B': piece = "mmmm"; break;
        case 'a': piece = "ddd"; break;
        case 'A': piece = "dddd"; break;
        case 'H':
        // Both clocks give "hh"; it is the presence of "ampm" in the pattern that makes
        // FormatDateTime use twelve hours.
        case 'I': piece = "hh"; break;
        case 'k':
        case 'l': piece = "h"; break;
        case 'M': piece = "nn"; break;
        case 'S': piece = "ss"; break;
        case 'p':
        case 'P': piece = "ampm"; break;
        case 'n':
        // The continue goes on with the loop without a flush, so the space joins the literal text
        // around it.
        case 't': literal += ' '; continue;
        case '%': literal += '%'; continue;
        case 'T': piece = "hh:nn:ss"; break;
        case 'R': piece = "hh:nn"; break;
        case 'D': piece = "mm/dd/yyyy"; break;
        case 'F': piece = "yyyy-mm-dd"; break;
        case 'r':
            // The locale's twelve-hour format is expanded one level deep, so a format that itself
            // contains %r cannot recurse without end.
            if (depth == 0) {
                piece = FromStrftime(nl_langinfo_l(T_FMT_AMPM, locale), locale, depth + 1);
            }
            break;
        default: break;  // conversions that carry no date or time field of ours
        }
        flush();
        pattern += piece;
    }
    flush();
    return pattern;
}

// Quoted words are passed over, so their punctuation is not mistaken for a separator: "dd.mm.yyyy"
// gives '.'. The fallback serves patterns with no bare punctuation.
char FirstSeparator(const std::string& pattern, char fallback) {
    bool quoted = false;
    for (const char c : pattern) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && std::ispunct(static_cast<unsigned char>(c)) != 0) {
            return c;
        }
    }
    return fallback;
}

// Guards defaultSettings, which stays empty until the first read or the first
// SetDefaultFormatSettings.
std::mutex defaultMutex;
std::optional<FormatSettings> defaultSettings;

}  // namespace

FormatSettings FormatSettings::FromProcessLocale() {
    // The empty name takes the locale from the environment (LC_ALL, LC_TIME, LANG), whatever
    // setlocale has been called with. It fails when that locale is not installed, and the "C"
    // locale then stands in.
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }
    FormatSettings settings;
    const std::string dateFormat = nl_langinfo_l(D_FMT, locale);
    const std::string timeFormat = nl_langinfo_l(T_FMT, locale);
    settings.ShortDateFormat = FromStrftime(dateFormat, locale);
    settings.LongTimeFormat = FromStrftime(timeFormat, locale);
    // The separators are taken from the translated patterns, so a '/' or ':' in any other pattern
    // used with these settings comes out in the locale's own style.
    settings.DateSeparator = FirstSeparator(settings.ShortDateFormat, '/');
    settings.TimeSeparator = FirstSeparator(settings.LongTimeFormat, ':');
    if (settings.LongTimeFormat.find("ampm") != std::string::npos) {
        settings.TimeAMString = nl_langinfo_l(AM_STR, locale);
        settings.TimePMString = nl_langinfo_l(PM_STR, locale);
    }
    for (int i = 0; i < 12; ++i) {
        settings.ShortMonthNames[i] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), locale);
        settings.LongMonthNames[i] = nl_langinfo_l(static_cast<nl_item>(MON_1 + i), locale);
    }
    for (int i = 0; i < 7; ++i) {
        // ABDAY_1 and DAY_1 are Sunday, which matches the index DayOfWeek(value) - 1 used in
        // FormatDateTime.
        settings.ShortDayNames[i] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), locale);
        settings.LongDayNames[i] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), locale);
    }
    // The names and formats have been copied into strings by now; the pointers from nl_langinfo_l
    // must not be used after this.
    freelocale(locale);
    return settings;
}

FormatSettings FormatSettings::EnglishUnitedStates() {
    FormatSettings settings;
    settings.ShortDateFormat = "mm/dd/yyyy";
    settings.LongTimeFormat = "hh:nn:ss ampm";
    settings.DateSeparator = '/';
    settings.TimeSeparator = ':';
    settings.TimeAMString = "AM";
    settings.TimePMString = "PM";
    settings.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    settings.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
    settings.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    settings.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return settings;
}

FormatSettings FormatSettings::Russian() {
    FormatSettings settings;
    settings.ShortDateFormat = "dd.mm.yyyy";
    settings.LongTimeFormat = "hh:nn:ss";
    settings.DateSeparator = '.';
    settings.TimeSeparator = ':';
    // Month names are in the genitive, the form used after a day number, as in "5 марта".
    settings.ShortMonthNames = {"янв", "фев", "мар", "апр", "мая", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
    settings.LongMonthNames = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                               "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    settings.ShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
    settings.LongDayNames = {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"};
    return settings;
}

const FormatSettings& DefaultFormatSettings() {
    const std::lock_guard lock(defaultMutex);
    // The locale is read once; settings stored earlier by SetDefaultFormatSettings keep it from
    // being read at all.
    if (!defaultSettings) {
        defaultSettings = FormatSettings::FromProcessLocale();
    }
    return *defaultSettings;
}

void SetDefaultFormatSettings(const FormatSettings& settings) {
    const std::lock_guard lock(defaultMutex);
    defaultSettings = settings;
}

std::string FormatDateTime(const std::string& pattern, TDateTime value, const FormatSettings& settings) {
    const std::vector<Token> tokens = Tokenize(pattern, settings);
    // One designator anywhere switches every hour in the pattern to the 12-hour clock.
    const bool twelveHour = HasDesignator(tokens);
    const DateParts date = DecodeDate(value);
    const TimeParts time = DecodeTime(value);
    const bool afternoon = time.hour >= 12;
    std::string out;
    for (const Token& token : tokens) {
        switch (token.kind) {
        case Token::Kind::Literal: out += token.text; break;
        case Token::Kind::Day: out += Padded(date.day, token.width); break;
        case Token::Kind::DayName: {
            const auto& names = token.width == 2 ? settings.LongDayNames : settings.ShortDayNames;
            out += names[static_cast<std::size_t>(DayOfWeek(value) - 1)];
            break;
        }
        case Token::Kind::Month: out += Padded(date.month, token.width); break;
        case Token::Kind::MonthName: {
            const auto& names = token.width == 2 ? settings.LongMonthNames : settings.ShortMonthNames;
            out += names[static_cast<std::size_t>(date.month - 1)];
            break;
        }
        case Token::Kind::Year:
            out += token.width == 2 ? Padded(date.year, 4) : Padded(date.year % 100, 2);
            break;
        case Token::Kind::Hour: {
            int hour = time.hour;
            if (twelveHour) {
                // Hours 0 and 12 are both written as 12, and 13 as 1.
                hour = hour % 12 == 0 ? 12 : hour % 12;
            }
            out += Padded(hour, token.width);
            break;
        }
        case Token::Kind::Minute: out += Padded(time.minute, token.width); break;
        case Token::Kind::Second: out += Padded(time.second, token.width); break;
        case Token::Kind::Millisecond: out += Padded(time.millisecond, token.width == 2 ? 3 : 1); break;
        case Token::Kind::Designator:
            // Locales without designators get "AM" and "PM", so the half of the day is not lost;
            // ParseDateTime falls back the same way and can read the text again.
            out += afternoon ? (settings.TimePMString.empty() ? "PM" : settings.TimePMString)
                             : (settings.TimeAMString.empty() ? "AM" : settings.TimeAMString);
            break;
        case Token::Kind::LiteralAmPm: out += LiteralDesignator(token.text, afternoon); break;
        }
    }
    return out;
}

// Follows the pattern token by token, ignoring spaces around the text. Ranges are not checked
// while reading but in Combine, once all fields are known. If a field occurs twice, the later
// value wins.
TDateTime ParseDateTime(const std::string& text, const std::string& pattern, const FormatSettings& settings) {
    const std::vector<Token> tokens = Tokenize(pattern, settings);
    Reader reader(text, pattern);
    Fields fields;
    reader.SkipSpaces();
    for (const Token& token : tokens) {
        switch (token.kind) {
        case Token::Kind::Literal: reader.Literal(token.text); break;
        case Token::Kind::Day: fields.day = reader.Number(2); break;
        // The day name must be a known one but is not compared with the date.
        case Token::Kind::DayName: reader.OneOf(token.width == 2 ? settings.LongDayNames : settings.ShortDayNames); break;
        case Token::Kind::Month: fields.month = reader.Number(2); break;
        case Token::Kind::MonthName:
            fields.month = 1 + reader.OneOf(token.width == 2 ? settings.LongMonthNames : settings.ShortMonthNames);
            break;
        case Token::Kind::Year: {
            const int year = reader.Number(4);
            // The number of digits typed decides, not the pattern: "24" is widened, while "0024"
            // stays year 24.
            fields.year = reader.LastDigits() <= 2 ? WidenTwoDigitYear(year) : year;
            break;
        }
        case Token::Kind::Hour: fields.hour = reader.Number(2); break;
        case Token::Kind::Minute: fields.minute = reader.Number(2); break;
        case Token::Kind::Second: fields.second = reader.Number(2); break;
        // The digits are a count of milliseconds, not a decimal fraction: "5" is 5 ms.
        case Token::Kind::Millisecond: fields.millisecond = reader.Number(3); break;
        case Token::Kind::Designator: {
            const std::array<std::string, 2> names = {settings.TimeAMString.empty() ? "AM" : settings.TimeAMString,
                                                      settings.TimePMString.empty() ? "PM" : settings.TimePMString};
            fields.afternoon = reader.OneOf(names) == 1;
            break;
        }
        case Token::Kind::LiteralAmPm: {
            const std::array<std::string, 2> names = {LiteralDesignator(token.text, false),
                                                      LiteralDesignator(token.text, true)};
            fields.afternoon = reader.OneOf(names) == 1;
            break;
        }
        }
    }
    reader.SkipSpaces();
    if (!reader.AtEnd()) {
        reader.Fail("unexpected text after the end of the pattern");
    }
    return Combine(fields, text, pattern);
}

std::string DateToStr(TDateTime value, const FormatSettings& settings) {
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}

std::string TimeToStr(TDateTime value, const FormatSettings& settings) {
    return FormatDateTime(settings.LongTimeFormat, value, settings);
}

std::string HourMinutePattern(const FormatSettings& settings) {
    return settings.UsesTwelveHourClock() ? "hh:nn ampm" : "hh:nn";
}

std::string DateTimeToStr(TDateTime value, const FormatSettings& settings) {
    // The date comes first, so its "mm" cannot follow an hour and be taken for minutes.
    // StrToDateTime tries the same joined pattern first.
    return FormatDateTime(settings.ShortDateFormat + " " + settings.LongTimeFormat, value, settings);
}

TDateTime StrToDate(const std::string& text, const FormatSettings& settings) {
    return ParseDateTime(text, settings.ShortDateFormat, settings);
}

TDateTime StrToTime(const std::string& text, const FormatSettings& settings) {
    // The whole long format is needed: with "hh:nn:ss", the text "12:30" fails for want of the
    // second ':'.
    return ParseDateTime(text, settings.LongTimeFormat, settings);
}

TDateTime StrToDateTime(const std::string& text, const FormatSettings& settings) {
    try {
        return ParseDateTime(text, settings.ShortDateFormat + " " + settings.LongTimeFormat, settings);
    } catch (const std::invalid_argument&) {
        // A text with the date alone is accepted and means midnight. If this fails as well, the
        // caller sees this second error, which quotes the short date pattern.
        return ParseDateTime(text, settings.ShortDateFormat, settings);
    }
}

}  // namespace pellmara
