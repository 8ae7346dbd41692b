#pragma once
// Which provider serves which calendar type. The program registers each provider kind it links (the Google
// provider for Google calendars); a type without a registered kind gets no provider.

#include "core/calendarprovider.h"
#include "settings/calendarentry.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pellmara {

// Creates a provider that keeps the host for its whole life.
using PluginFactory = std::function<std::shared_ptr<CalendarProvider>(std::shared_ptr<ProviderHost> host)>;
// Forgets what a provider kind keeps for calendars (stored events) other than those of the given ids.
using PluginForget = std::function<void(const std::vector<std::string>& keptCalendarIds)>;

class ProviderRegistry {
public:
    // Replaces the kind registered for the type, if any.
    void Register(CalendarType type, PluginFactory factory, PluginForget forget = {});
    // A new provider for the type, or nullptr when no kind is registered for it.
    std::shared_ptr<CalendarProvider> Create(CalendarType type, std::shared_ptr<ProviderHost> host) const;

    // Tells each registered kind the calendars of its type that remain configured.
    void KeepOnly(const std::vector<std::pair<CalendarType, std::string>>& calendars) const;

private:
    std::map<CalendarType, PluginFactory> factories_;
    std::map<CalendarType, PluginForget> forgets_;
};

} // namespace pellmara
