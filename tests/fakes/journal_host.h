#pragma once
// A provider's host that writes down what it receives, for the provider tests.

#include "core/calendarprovider.h"

#include <string>
#include <vector>

namespace pellmara::test {

// The host side as a journal; called on the main thread only.
class JournalHost final : public ProviderHost {
public:
    void ReceiveEvents(const std::string&, OccurrenceList events) override { events_.push_back(std::move(events)); }
    void ReceiveAlarms(const std::string&, const std::vector<DueAlarm>& alarms) override {
        for (const DueAlarm& alarm : alarms) {
            alarms_.push_back(alarm.EventId + " " + std::to_string(alarm.EventStart));
        }
    }
    void ReceiveStatus(const std::string&, const std::string& status) override { statuses_.push_back(status); }
    void ReceiveError(const std::string&, const std::string& message) override { errors_.push_back(message); }
    void ReceiveRefreshToken(const std::string&, const std::string&) override {}

    // The titles of the last answer, in order.
    std::vector<std::string> LastTitles() const {
        std::vector<std::string> titles;
        if (!events_.empty()) {
            for (const Occurrence& occurrence : events_.back()) {
                titles.push_back(occurrence.description);
            }
        }
        return titles;
    }

    std::vector<OccurrenceList> events_;
    std::vector<std::string> alarms_;
    std::vector<std::string> statuses_;
    std::vector<std::string> errors_;
};

} // namespace pellmara::test
