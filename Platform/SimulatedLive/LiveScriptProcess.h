#pragma once

// Our control-surface script running in a child python3 on the stub of
// Live's object model (stub_live/run_script.py), as the simulated Live of
// the studio runs it. The child reads its commands on stdin and answers one
// line each; it has a home folder of its own (HOME and the XDG folders), so
// its bridge and whatever it writes stay in that sandbox.
//
//   LiveScriptProcess live({.runner = stub / "run_script.py", .scriptParent = remoteScripts,
//                           .home = sandbox});
//   if (live.ready()) live.load(set);   // the set Live opens
//   live.stop();                         // as Live closing; the child is reaped

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::platform {

class LiveScriptProcess {
public:
    struct Options {
        std::filesystem::path runner;        // run_script.py
        std::filesystem::path scriptParent;  // the folder holding the script package "Tavrel"
        std::filesystem::path home;          // HOME of the child; its XDG folders go inside
        std::string python = "/usr/bin/python3";
        // More for the runner after the script folder ("--live", "--scenario", "--knob=…").
        std::vector<std::string> arguments{};
        // A bound on every wait for an answer, never reached when things work.
        int answerMilliseconds = 20'000;
    };

    explicit LiveScriptProcess(Options options);
    // Stops the child if it runs and reaps it.
    ~LiveScriptProcess();
    LiveScriptProcess(const LiveScriptProcess&) = delete;
    LiveScriptProcess& operator=(const LiveScriptProcess&) = delete;

    // Whether the script is listening; otherwise `problem` says why not.
    // A child that misses an answer is reaped by whichever thread asked.
    bool ready() const {
        std::lock_guard lock(mutex_);
        return ready_;
    }
    const std::string& problem() const { return problem_; }
    pid_t pid() const {
        std::lock_guard lock(mutex_);
        return pid_;
    }

    // The stub's set as the runner describes it; null when the child does
    // not answer.
    nlohmann::json state();
    // Puts the set of a Live set file in place of the open one.
    bool load(const std::filesystem::path& set);
    // Moves a track before the track at `before` (none: to the end).
    bool moveTrack(int index, std::optional<int> before);
    // One command line of the runner's and its answer line; none when the
    // child does not answer.
    std::optional<std::string> ask(const std::string& line);
    // Lets the script go as Live does when it closes, then reaps the child
    // (killing it when it does not end); whether it said it stopped.
    bool stop();
    // Whether the child is still to be reaped.
    bool running() const;

private:
    bool send(std::string_view command);
    std::optional<std::string> readLine();
    void reap(bool kill);

    Options options_;
    mutable std::mutex mutex_;
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buffer_;
    bool ready_ = false;
    std::string problem_;
};

}  // namespace tavrel::platform
