#pragma once
// Which provider serves which calendar type. The program registers each provider kind it links (the Google
// provider for Google calendars); a type without a registered kind gets no provider.

#include "core/pluginapi.h"
#include "settings/calendarentry.h"

#include <functional>
#include <map>
#include <memory>

namespace pellmara {

// Creates a provider that keeps the host for its whole life.
using PluginFactory = std::function<std::shared_ptr<ICalendarPlugin>(std::shared_ptr<ICoreCalendar> host)>;

class TPluginRegistry {
public:
    // Replaces the kind registered for the type, if any.
    void Register(TCalendarType type, PluginFactory factory);
    // A new provider for the type, or nullptr when no kind is registered for it.
    std::shared_ptr<ICalendarPlugin> Create(TCalendarType type, std::shared_ptr<ICoreCalendar> host) const;

private:
    std::map<TCalendarType, PluginFactory> factories_;
};

} // namespace pellmara
