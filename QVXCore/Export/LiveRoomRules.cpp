#include "QVXCore/Export/LiveRoomRules.h"

#include <cmath>
#include <limits>

namespace tavrel {

namespace {

const Json::Value* member(const Json::Value& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isText(const Json::Value* value, const char* text) {
    return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

std::optional<std::int64_t> integer(const Json::Value& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return value.get<std::int64_t>();
}

// An array of integers; anything else, or an array holding something else, is empty.
std::vector<std::int64_t> integers(const Json::Value* value) {
    std::vector<std::int64_t> out;
    if (!value || !value->is_array()) return out;
    for (const auto& element : *value) {
        const auto number = integer(element);
        if (!number) return {};
        out.push_back(*number);
    }
    return out;
}

}  // namespace

std::optional<LiveRoomRules::Press> LiveRoomRules::press(const Json::Value& message) const {
    if (!listenersControl) return std::nullopt;
    if (!isText(member(message, "type"), "control")) return std::nullopt;
    const auto* action = member(message, "action");
    if (isText(action, "play")) return Press::play();
    if (isText(action, "pause")) return Press::pause();
    if (!isText(action, "seek")) return std::nullopt;
    const auto* position = member(message, "position");
    if (!position || !position->is_number()) return std::nullopt;
    const double seconds = position->get<double>();
    if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
    return Press::seek(seconds);
}

bool LiveRoomRules::quietTooLong(bool sounding, platform::WallTime now) {
    if (sounding) {
        lastSound = now;
        return false;
    }
    return platform::Seconds(now - lastSound).count() >= quietLimit;
}

std::optional<LiveRoomRules::Listeners> LiveRoomRules::listeners(const Json::Value& message) {
    if (!isText(member(message, "type"), "listener")) return std::nullopt;
    const auto* count = member(message, "count");
    const auto number = count ? integer(*count) : std::nullopt;
    if (!number) return std::nullopt;
    return Listeners{*number, integers(member(message, "ids")), integers(member(message, "hands"))};
}

}  // namespace tavrel
