// Stored schedules and the phone's schedule and listening-room messages:
// any bytes give a value or a refusal, never a crash; a stored list that
// decodes is written back and reads again the same, and every schedule the
// phone makes reads back from its stored form.

#include "FuzzCheck.h"
#include "QVXCore/Export/ExportSchedule.h"
#include "QVXCore/Export/LiveRoomRules.h"
#include "QVXCore/Export/PhoneRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    const auto json = Json::parse(fuzz::text(data, size));
    if (!json) return 0;
    const ScheduleCalendar calendar{"America/New_York", "en"};
    const platform::WallTime now{std::chrono::seconds{1'762'056'000}};
    if (const auto list = ExportSchedules::decode(*json)) {
        const auto again = ExportSchedules::decode(*Json::parse(Json::dump(ExportSchedules::encode(*list))));
        fuzz::check(again.has_value() && again->size() == list->size());
        fuzz::check(ExportSchedules::encode(*again) == ExportSchedules::encode(*list));
        for (const auto& schedule : *list) {
            (void)schedule.when.describe(calendar);
            (void)ExportScheduleClock::dueSlot(schedule, now, calendar);
            if (const auto next = schedule.when.nextDate(now, calendar)) fuzz::check(*next > now);
        }
    }
    const auto made = PhoneRequest::schedule(
        *json, std::nullopt, [](const std::filesystem::path&) { return true; }, true, false);
    if (made) {
        fuzz::check(made->name.size() > 0 && made->projects.size() <= 50);
        fuzz::check(ExportSchedule::decode(made->toJSON()) == *made);
        (void)made->when.describe(calendar);
    }
    LiveRoomRules rules(now);
    rules.listenersControl = true;
    if (const auto press = rules.press(*json))
        fuzz::check(press->kind != LiveRoomRules::Press::Kind::seek || press->position >= 0);
    (void)LiveRoomRules::listeners(*json);
    return 0;
}
