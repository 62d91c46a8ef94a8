#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QVXCore/Support/Json.h"
#include "TestSupport/TestSupport.h"

namespace tavrel::test {

// Our control-surface script, running in a child /usr/bin/python3 on the stub
// of Live's object model (stub_live/run_script.py) with a home folder of its
// own, so that its bridge folder is private to one test.
class ScriptHost {
public:
    struct Options {
        std::optional<int> version;  // the version the script announces, when not its own
        int live = 12;               // the major version of the stub of Live
        std::string scenario = "set";  // "chains": the set for sending chains (scenario.py)
        std::vector<std::pair<std::string, std::string>> knobs{};  // scripted behaviours of the stub
    };

    static bool pythonAvailable();

    explicit ScriptHost(Options options);
    ScriptHost() : ScriptHost(Options{}) {}
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Whether the script is listening; otherwise `problem` says why not.
    bool ready() const { return ready_; }
    const std::string& problem() const { return problem_; }
    std::filesystem::path folder() const;
    // The home folder the script runs with.
    std::filesystem::path home() const { return home_.path(); }
    // The stub's set as the runner describes it (scenario.state).
    Json::Value state();
    // Test-only changes to the set, as Live's own window makes them: a track
    // (a group with its members) moved before the track at `before` or to
    // the end, as one undo step; a track appended. Whether the runner did it.
    bool moveTrack(int index, std::optional<int> before);
    bool addTrack(const std::string& name);
    // Sets a scripted behaviour of the stub ("stuck_solo" NAME: that track's
    // solo will not change); whether the runner took it.
    bool knob(const std::string& name, const std::string& value);
    // Puts the set of a Live set file in place of the open one, as Live
    // opening it does; whether the runner could read it.
    bool load(const std::filesystem::path& set);
    // Lets the script go as Live does when it closes; whether it said so.
    bool stop();

private:
    std::optional<std::string> readLine();
    std::optional<std::string> ask(const std::string& line);

    TempDir home_;
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buffer_;
    bool ready_ = false;
    bool stopped_ = false;
    std::string problem_;
};

}  // namespace tavrel::test
