#pragma once
// Which provider serves which calendar type. The program registers each provider kind it links (the Google
// provider for Google calendars); a type without a registered kind gets no provider.

#include "core/pluginapi.h"
#include "settings/calendarentry.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pellmara {

// Creates a provider that keeps the host for its whole life.
using PluginFactory = std::function<std::shared_ptr<ICalendarPlugin>(std::shared_ptr<ICoreCalendar> host)>;
// Forgets what a provider kind keeps for calendars (stored events) other than those of the given ids.
using PluginForget = std::function<void(const std::vector<std::string>& keptCalendarIds)>;

class TPluginRegistry {
public:
    // Replaces the kind registered for the type, if any.
    void Register(TCalendarType type, PluginFactory factory, PluginForget forget = {});
    // A new provider for the type, or nullptr when no kind is registered for it.
    std::shared_ptr<ICalendarPlugin> Create(TCalendarType type, std::shared_ptr<ICoreCalendar> host) const;

    // Tells each registered kind the calendars of its type that remain configured.
    void KeepOnly(const std::vector<std::pair<TCalendarType, std::string>>& calendars) const;

private:
    std::map<TCalendarType, PluginFactory> factories_;
    std::map<TCalendarType, PluginForget> forgets_;
};

} // namespace pellmara
