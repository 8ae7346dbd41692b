#include "platform/log.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace pellmara {

void LogCustom::Info(const std::string& /*text*/) {}
void LogCustom::Warning(const std::string& /*text*/) {}
void LogCustom::Error(const std::string& /*text*/) {}
void LogCustom::Debug(const std::string& /*text*/) {}

void DevelopmentLog::Info(const std::string& text) {
    Write("INFO", text);
}
void DevelopmentLog::Warning(const std::string& text) {
    Write("WARNING", text);
}
void DevelopmentLog::Error(const std::string& text) {
    Write("ERROR", text);
}
void DevelopmentLog::Debug(const std::string& text) {
    Write("DEBUG", text);
}

namespace {

std::string LocalTimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    std::array<char, 32> stamp{};
    std::snprintf(stamp.data(), stamp.size(), "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(milliseconds));
    return stamp.data();
}

// Writes the whole buffer with as few write calls as the descriptor allows (one, short of a full pipe).
void WriteAll(int descriptor, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(descriptor, data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // the log has nowhere to report its own failure
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

void DevelopmentLog::Write(const char* level, const std::string& text) {
    const std::string line = LocalTimeStamp() + " " + level + " " + MaskSecrets(text) + "\n";
    WriteAll(STDERR_FILENO, line);
}

// How the masking works: one pass over the text; at each position three patterns are tried in turn:
//   "name" : "value"        a JSON member with a string value (escaped quotes inside the value are skipped),
//   name=value              a form or query parameter, the name starting the text or following & ? ; a quote or
//                           a space,
//   Bearer value            an authorization header's credentials (case-insensitive).
// A match copies everything up to the value and replaces a non-empty value by "***".
namespace {

constexpr std::string_view kMask = "***";
constexpr std::array<std::string_view, 7> kSecretNames = {"refresh_token", "access_token", "client_secret", "code",
                                                          "code_verifier", "refreshcode",  "clientsecret"};

// The position of the terminator when a secret's name starts at position and is followed by it, else npos.
std::size_t SecretNameEnd(std::string_view text, std::size_t position, char terminator) {
    for (const std::string_view name : kSecretNames) {
        const std::size_t end = position + name.size();
        if (end < text.size() && text[end] == terminator && text.compare(position, name.size(), name) == 0) {
            return end;
        }
    }
    return std::string_view::npos;
}

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsParameterBoundary(std::string_view text, std::size_t position) {
    if (position == 0) {
        return true;
    }
    const char before = text[position - 1];
    return before == '&' || before == '?' || before == ';' || before == '"' || before == '\'' || IsSpace(before);
}

std::size_t SkipSpaces(std::string_view text, std::size_t position) {
    while (position < text.size() && IsSpace(text[position])) {
        ++position;
    }
    return position;
}

// A found secret: its value occupies [valueBegin, valueEnd).
struct SecretValue {
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

// At a '"': a JSON member named like a secret whose value is a string.
bool FindJsonSecret(std::string_view text, std::size_t position, SecretValue& found) {
    if (text[position] != '"') {
        return false;
    }
    const std::size_t nameEnd = SecretNameEnd(text, position + 1, '"');
    if (nameEnd == std::string_view::npos) {
        return false;
    }
    std::size_t cursor = SkipSpaces(text, nameEnd + 1);
    if (cursor >= text.size() || text[cursor] != ':') {
        return false;
    }
    cursor = SkipSpaces(text, cursor + 1);
    if (cursor >= text.size() || text[cursor] != '"') {
        return false;
    }
    const std::size_t valueBegin = cursor + 1;
    std::size_t valueEnd = valueBegin;
    while (valueEnd < text.size() && text[valueEnd] != '"') {
        valueEnd += text[valueEnd] == '\\' ? 2 : 1;
    }
    found = {valueBegin, std::min(valueEnd, text.size())};
    return true;
}

std::size_t FindValueEnd(std::string_view text, std::size_t valueBegin, std::string_view terminators) {
    std::size_t end = valueBegin;
    while (end < text.size() && terminators.find(text[end]) == std::string_view::npos && !IsSpace(text[end])) {
        ++end;
    }
    return end;
}

// At the start of a parameter: name=value up to the next '&'.
bool FindFormSecret(std::string_view text, std::size_t position, SecretValue& found) {
    if (!IsParameterBoundary(text, position)) {
        return false;
    }
    const std::size_t equals = SecretNameEnd(text, position, '=');
    if (equals == std::string_view::npos) {
        return false;
    }
    found = {equals + 1, FindValueEnd(text, equals + 1, "&\"'#")};
    return true;
}

// At "Bearer" followed by spaces: the credentials after it.
bool FindBearerSecret(std::string_view text, std::size_t position, SecretValue& found) {
    constexpr std::string_view kBearer = "bearer";
    if (!AsciiEqualIgnoringCase(text.substr(position, kBearer.size()), kBearer)) {
        return false;
    }
    if (position > 0 && std::isalnum(static_cast<unsigned char>(text[position - 1])) != 0) {
        return false;
    }
    const std::size_t afterWord = position + kBearer.size();
    const std::size_t valueBegin = SkipSpaces(text, afterWord);
    if (valueBegin == afterWord) {
        return false;
    }
    found = {valueBegin, FindValueEnd(text, valueBegin, "\"',;")};
    return true;
}

} // namespace

std::string MaskSecrets(const std::string& text) {
    const std::string_view view = text;
    std::string masked;
    masked.reserve(view.size());
    std::size_t copied = 0;
    std::size_t position = 0;
    while (position < view.size()) {
        SecretValue found;
        if (FindJsonSecret(view, position, found) || FindFormSecret(view, position, found) ||
            FindBearerSecret(view, position, found)) {
            masked.append(view.substr(copied, found.valueBegin - copied));
            if (found.valueEnd > found.valueBegin) {
                masked.append(kMask);
            }
            copied = found.valueEnd;
            position = found.valueEnd;
        } else {
            ++position;
        }
    }
    masked.append(view.substr(copied));
    return masked;
}

namespace {

std::unique_ptr<LogCustom> CreateBuildLog() {
#if defined(PELLMARA_DEVELOPMENT_LOG) && PELLMARA_DEVELOPMENT_LOG
    return std::make_unique<DevelopmentLog>();
#else
    return std::make_unique<ReleaseLog>();
#endif
}

// Owns the log; callers on any thread read the current object through an atomic pointer.
struct LogHolder {
    LogHolder()
        : owned(CreateBuildLog())
        , current(owned.get()) {}
    std::mutex replaceMutex;
    std::unique_ptr<LogCustom> owned;
    std::atomic<LogCustom*> current;
};

LogHolder& Holder() {
    static LogHolder holder;
    return holder;
}

} // namespace

LogCustom& GetLog() {
    return *Holder().current.load(std::memory_order_acquire);
}

std::unique_ptr<LogCustom> ReplaceLog(std::unique_ptr<LogCustom> log) {
    if (!log) {
        throw std::invalid_argument("ReplaceLog needs a log object, got none");
    }
    LogHolder& holder = Holder();
    const std::lock_guard lock(holder.replaceMutex);
    holder.current.store(log.get(), std::memory_order_release);
    std::swap(holder.owned, log);
    return log;
}

} // namespace pellmara
