#pragma once

#include "QVXCore/Support/Json.h"

#include "Platform/System/Clock.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrel {

// The rules the host applies to a listening room, and the relay messages
// that concern them: listeners pressing play, pause or seek, and the
// listener count with raised hands.
struct LiveRoomRules {
    // What a listener pressed.
    struct Press {
        enum class Kind { seek, play, pause };
        Kind kind = Kind::play;
        double position = 0;  // seconds, for seek; at least 0 and finite

        bool operator==(const Press&) const = default;
        static Press seek(double position) { return {Kind::seek, position}; }
        static Press play() { return {Kind::play, 0}; }
        static Press pause() { return {Kind::pause, 0}; }
    };

    struct Listeners {
        std::int64_t count = 0;  // as sent, not compared with the lists
        std::vector<std::int64_t> ids;
        std::vector<std::int64_t> hands;
        bool operator==(const Listeners&) const = default;
    };

    // A room that carried no sound this long ends.
    static constexpr double quietLimit = 900;

    bool listenersControl = false;
    platform::WallTime lastSound;

    explicit LiveRoomRules(platform::WallTime now) : lastSound(now) {}
    bool operator==(const LiveRoomRules&) const = default;

    // A "control" message's press while listeners may control; none otherwise.
    std::optional<Press> press(const Json::Value& message) const;
    // Notes sound heard now; without sound, whether the quiet has lasted
    // quietLimit seconds.
    bool quietTooLong(bool sounding, platform::WallTime now);
    // A "listener" message's count, ids and hands.
    static std::optional<Listeners> listeners(const Json::Value& message);
};

}  // namespace tavrel
