#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Live/AbletonBridge.h"

namespace tavrel::test {

// A track as the script reports it, built up field by field.
struct TrackFixture {
    AbletonBridge::Track track;
    TrackFixture(std::int64_t index, std::string name) {
        track.index = index;
        track.name = std::move(name);
    }
    TrackFixture& folder() { return track.folder = true, *this; }
    TrackFixture& in(std::string group) { return track.group = std::move(group), *this; }
    TrackFixture& clips(std::optional<std::int64_t> n) { return track.clipCount = n, *this; }
    TrackFixture& arrangement(std::optional<std::int64_t> n) { return track.arrangementClipCount = n, *this; }
    TrackFixture& muted(std::optional<bool> on = true) { return track.muted = on, *this; }
    TrackFixture& colour(std::optional<std::int64_t> index, std::optional<std::int64_t> rgb = std::nullopt) {
        track.colorIndex = index;
        track.color = rgb;
        return *this;
    }
    operator AbletonBridge::Track() const { return track; }
};

// The workspace of a test, put back when the test ends.
class ScopedWorkspace {
public:
    ScopedWorkspace() { platform::setWorkspace(workspace); }
    ~ScopedWorkspace() { platform::resetWorkspace(); }
    ScopedWorkspace(const ScopedWorkspace&) = delete;
    ScopedWorkspace& operator=(const ScopedWorkspace&) = delete;
    platform::MemoryWorkspace* operator->() { return workspace.get(); }

    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
};

}  // namespace tavrel::test
