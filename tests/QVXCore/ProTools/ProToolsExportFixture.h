#pragma once

// The Pro Tools export environment over the simulated Pro Tools, with an
// answerer that reads no windows and a routing read that only records.

#include "ProToolsSimFixture.h"
#include "QVXCore/ProTools/ProToolsExportEnvironment.h"

#include <algorithm>

namespace tavrel::test {

namespace fs = std::filesystem;
using Env = ProToolsExportEnvironment;

inline bool hasLine(const std::vector<std::string>& lines, std::string_view line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ProToolsExportEnvironmentTest : public ProToolsSimTest {
protected:
    std::unique_ptr<Env> environment(const std::string& release = "2025.10") {
        auto pt = connect(release);
        auto env = std::make_unique<Env>(pt, false);
        env->setAnswerer(std::make_shared<DAWAnswerer>("Pro Tools", false, nullptr, nullptr));
        env->setRoutingReader([this](const std::optional<std::string>& path, std::optional<int32_t> pid, bool allow) {
            reads_.push_back({path, pid, allow});
            return ProToolsRouting::Reading{};
        });
        return env;
    }
    void clipTrack(const std::string& name, Sim::Track track = {}) {
        track.name = name;
        pt_.addTrack(track);
        pt_.addClip({.track = name, .start = 0, .end = 48'000});
    }
    StemRequest request(StemMethod method = StemMethod::everyTrack) {
        auto spec = DeliverySpec::mixEngineer();
        spec.nameStyle = DeliverySpec::NameStyle::numbered;
        spec.sortIntoFolders = false;
        spec.skipBlankStems = true;
        return StemRequest{method, spec, BounceSpec(), MasterSpec::standard(), {}, false, false,
                           BounceScope::tracks, dir_ / "Out"};
    }
    static std::vector<std::string> names(const std::vector<fs::path>& files) {
        std::vector<std::string> out;
        for (const auto& file : files) out.push_back(file.filename().string());
        return out;
    }

    struct Read {
        std::optional<std::string> path;
        std::optional<int32_t> pid;
        bool allow;
    };
    std::vector<Read> reads_;
};


}  // namespace tavrel::test
