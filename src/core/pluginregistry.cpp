/*
 * Keeps one factory per calendar type and runs it at each request for a plugin; a type without a
 * factory yields nullptr.
 */
#include "core/pluginregistry.h"

#include <utility>

namespace pellmara {

void TPluginRegistry::Register(TCalendarType type, PluginFactory factory) {
    factories_[type] = std::move(factory);
}

std::shared_ptr<ICalendarPlugin> TPluginRegistry::Create(TCalendarType type,
                                                         std::shared_ptr<ICoreCalendar> host) const {
    const auto found = factories_.find(type);
    return found == factories_.end() ? nullptr : found->second(std::move(host));
}

} // namespace pellmara
