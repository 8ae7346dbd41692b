/*
 * Keeps, per calendar type, a factory that makes providers and an optional callback that discards
 * what is stored for calendars no longer configured.
 */
#include "core/providerregistry.h"

#include <utility>

namespace pellmara {

void ProviderRegistry::Register(CalendarType type, PluginFactory factory, PluginForget forget) {
    factories_[type] = std::move(factory);
    forgets_[type] = std::move(forget);
}

void ProviderRegistry::KeepOnly(const std::vector<std::pair<CalendarType, std::string>>& calendars) const {
    for (const auto& [type, forget] : forgets_) {
        // Calling an empty std::function would throw std::bad_function_call.
        if (!forget) {
            continue;
        }
        std::vector<std::string> kept;
        for (const auto& [calendarType, calendarId] : calendars) {
            if (calendarType == type) {
                kept.push_back(calendarId);
            }
        }
        // A type with no calendars left passes an empty list, which tells its kind to keep
        // nothing.
        forget(kept);
    }
}

std::shared_ptr<CalendarProvider> ProviderRegistry::Create(CalendarType type,
                                                           std::shared_ptr<ProviderHost> host) const {
    const auto found = factories_.find(type);
    return found == factories_.end() ? nullptr : found->second(std::move(host));
}

} // namespace pellmara
