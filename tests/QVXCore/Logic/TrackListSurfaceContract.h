#pragma once

// What every TrackListSurface must do, as one value-parameterised suite.
// The cases live in TrackListSurfaceContract.cpp (compiled once into this
// test executable); a surface joins by building scenarios and instantiating:
//
//   INSTANTIATE_TEST_SUITE_P(Mine, TrackListSurfaceContract,
//       ::testing::Values(tavrel::test::SurfaceFactory{"Mine", makeMine}),
//       tavrel::test::surfaceFactoryName);

#include "Platform/System/Clock.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {

// A session as the DAW would list it: numbered tracks, a stack's members
// right after it, hidden tracks keeping their numbers. The list starts
// scrolled to its top.
struct SurfaceScenario {
    struct Track {
        int number = 0;
        std::string name;
        bool isFolder = false;
        bool open = false;
        std::optional<int> parent;
        bool hidden = false;
    };
    std::vector<Track> tracks;
    int pageSize = 8;           // rows on screen
    bool hiddenShown = false;   // hidden tracks shown at the start
    bool listMissing = false;   // the track list cannot be found at all
};

// One surface built for a scenario, with what the contract needs to observe
// from outside the interface.
class SurfaceUnderTest {
public:
    virtual ~SurfaceUnderTest() = default;
    virtual TrackListSurface& surface() = 0;
    // How often the DAW's show/hide-hidden-tracks command was pressed.
    virtual int hiddenTogglePresses() const = 0;
};

struct SurfaceFactory {
    std::string name;
    std::function<std::unique_ptr<SurfaceUnderTest>(const SurfaceScenario&)> make;
};

inline std::string surfaceFactoryName(const ::testing::TestParamInfo<SurfaceFactory>& info) { return info.param.name; }

// Plain tracks 1...count named "Track N".
std::vector<SurfaceScenario::Track> plainTracks(int count);

class TrackListSurfaceContract : public ::testing::TestWithParam<SurfaceFactory> {
protected:
    void SetUp() override;
    std::unique_ptr<SurfaceUnderTest> make(const SurfaceScenario& scenario) const { return GetParam().make(scenario); }

    // Every wait of a surface goes to this clock.
    platform::ScopedManualClock clock;
};

}  // namespace tavrel::test
