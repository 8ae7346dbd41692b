// The program as it runs, with a calendar provider for Google calendars that serves one fixed event today from
// 09:00 to 10:30, so an end-to-end run shows a marked day without any network.

#include "app/application.h"
#include "app/program.h"
#include "core/pluginmessages.h"
#include "platform/formatsettings.h"

#include <nlohmann/json.hpp>

namespace pellmara {
namespace {

class TodayProvider final : public ICalendarPlugin {
public:
    explicit TodayProvider(std::shared_ptr<ICoreCalendar> host)
        : host_(std::move(host)) {}

    void Request(const std::string& /*firstDate*/, const std::string& /*lastDate*/) override {
        const TDateTime today = DateOf(SystemClock().Now());
        nlohmann::json event{{"eventid", "e2e-event"},
                             {"eventdate", MessageDateText(today)},
                             {"starttime", TimeToStr(EncodeTime(9, 0, 0))},
                             {"endtime", TimeToStr(EncodeTime(10, 30, 0))},
                             {"description", "End-to-end event"}};
        host_->ReceiveEvents(id_, nlohmann::json::array({event}).dump());
    }
    void ApplySettings(const std::string& settings) override { id_ = ReadCalendarSettingsMessage(settings).calendarid; }
    std::string GetInfo() override { return "end-to-end test provider"; }
    std::string GetEvent(const std::string& /*eventId*/) override { return {}; }
    std::string GetId() override { return id_; }

private:
    std::shared_ptr<ICoreCalendar> host_;
    std::string id_;
};

} // namespace
} // namespace pellmara

int main(int argc, char** argv) {
    pellmara::TmoApplication application(argc, argv);
    pellmara::TPluginRegistry plugins;
    plugins.Register(pellmara::TCalendarType::Google, [](std::shared_ptr<pellmara::ICoreCalendar> host) {
        return std::make_shared<pellmara::TodayProvider>(std::move(host));
    });
    return pellmara::RunProgram(application, std::move(plugins));
}
