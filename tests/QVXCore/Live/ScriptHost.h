#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/SimulatedLive/LiveScriptProcess.h"
#include "QVXCore/Support/Json.h"
#include "TestSupport/TestSupport.h"

namespace tavrel::test {

// Our control-surface script, running in a child /usr/bin/python3 on the stub
// of Live's object model (stub_live/run_script.py) with a home folder of its
// own, so that its bridge folder is private to one test. The child is the
// studio's own LiveScriptProcess, with the test-only commands beside.
class ScriptHost {
public:
    struct Options {
        std::optional<int> version;                                // the version the script announces, when not its own
        int live = 12;                                             // the major version of the stub of Live
        std::string scenario = "set";                              // "chains": the set for sending chains (scenario.py)
        std::vector<std::pair<std::string, std::string>> knobs{};  // scripted behaviours of the stub
    };

    static bool pythonAvailable();

    explicit ScriptHost(Options options);
    ScriptHost() : ScriptHost(Options{}) {}
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Whether the script is listening; otherwise `problem` says why not.
    bool ready() const { return process_.ready(); }
    const std::string& problem() const { return process_.problem(); }
    pid_t pid() const { return process_.pid(); }
    std::filesystem::path folder() const;
    // The home folder the script runs with.
    std::filesystem::path home() const { return home_.path(); }
    // The stub's set as the runner describes it (scenario.state).
    Json::Value state() { return process_.state(); }
    // Test-only changes to the set, as Live's own window makes them: a track
    // (a group with its members) moved before the track at `before` or to
    // the end, as one undo step; a track appended. Whether the runner did it.
    bool moveTrack(int index, std::optional<int> before) { return process_.moveTrack(index, before); }
    bool addTrack(const std::string& name);
    // Sets a scripted behaviour of the stub ("stuck_solo" NAME: that track's
    // solo will not change); whether the runner took it.
    bool knob(const std::string& name, const std::string& value);
    // Puts the set of a Live set file in place of the open one, as Live
    // opening it does; whether the runner could read it.
    bool load(const std::filesystem::path& set) { return process_.load(set); }
    // Lets the script go as Live does when it closes; whether it said so.
    bool stop() { return process_.stop(); }

private:
    static platform::LiveScriptProcess::Options processOptions(const Options& options,
                                                               const std::filesystem::path& home);

    TempDir home_;  // outlives the child
    platform::LiveScriptProcess process_;
};

}  // namespace tavrel::test
