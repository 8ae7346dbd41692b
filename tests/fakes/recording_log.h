/*
 * Swaps the program's log for a recorder that keeps the lines in memory, so a test can compare
 * level and text. The capture object hands the recorder to ReplaceLog, keeps what comes back, and
 * gives that back on destruction. Captures that overlap must therefore end in reverse order.
 */
#pragma once
// Captures what the program logs for the life of the object, restoring the previous log afterwards.

#include "platform/log.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pellmara::test {

struct LogLine {
    std::string level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

class RecordingLog final : public LogCustom {
public:
    void Info(const std::string& text) override { lines_.push_back({"info", text}); }
    void Warning(const std::string& text) override { lines_.push_back({"warning", text}); }
    void Error(const std::string& text) override { lines_.push_back({"error", text}); }
    void Debug(const std::string& text) override { lines_.push_back({"debug", text}); }
    const std::vector<LogLine>& Lines() const { return lines_; }
    // Returns copies in the order they were logged; a level without lines gives an empty vector.
    std::vector<std::string> TextsAt(const std::string& level) const {
        std::vector<std::string> texts;
        for (const auto& line : lines_) {
            if (line.level == level) {
                texts.push_back(line.text);
            }
        }
        return texts;
    }
    void Clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
};

class ScopedLogCapture {
public:
    ScopedLogCapture() {
        auto log = std::make_unique<RecordingLog>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        log_ = log.get();
        previous_ = ReplaceLog(std::move(log));
    }
    ~ScopedLogCapture() { ReplaceLog(std::move(previous_)); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    RecordingLog& Log() const { return *log_; }

private:
    // Not owned: it points at the recorder handed to ReplaceLog.
    RecordingLog* log_ = nullptr;
    std::unique_ptr<LogCustom> previous_;
};

} // namespace pellmara::test
