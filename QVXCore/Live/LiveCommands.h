#pragma once

// Connecting our control-surface script in Live: the script chosen in a free
// Control Surface slot of Live's Settings window through the accessibility
// interface, then waited for on its bridge. Blocking; waits on the injected
// clock; never throws.

#include "Platform/Workspace/Workspace.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrel::LiveCommands {

class ConnectResult {
public:
    enum class Case {
        connected,  // slot
        tooOld,     // Live's major version
        mismatch,   // what the slot showed instead
        notRunning,
        scriptNotInstalled,
        noAccessibility,
        settingsUnavailable,
        full,
        noAnswer,
        notListed,
    };

    static ConnectResult connected(int slot) { return {Case::connected, slot, {}}; }
    static ConnectResult tooOld(long long major) { return {Case::tooOld, major, {}}; }
    static ConnectResult mismatch(std::string shown) { return {Case::mismatch, 0, std::move(shown)}; }
    static ConnectResult of(Case c) { return {c, 0, {}}; }

    Case kind() const { return case_; }
    std::optional<int> slot() const;
    // The sentence shown to the user.
    std::string message() const;
    // The wording of developer reports.
    std::string description() const;
    bool operator==(const ConnectResult&) const = default;

private:
    ConnectResult(Case c, long long number, std::string text) : case_(c), number_(number), text_(std::move(text)) {}
    Case case_;
    long long number_;
    std::string text_;
};

// The first running Live, by its bundle identifier's prefix.
std::optional<platform::RunningApplication> runningLive();
// Waits on the process clock.
void pause(double seconds);

// Installed, running, new enough, trusted; then Settings › the MIDI tab, the
// script chosen in the slot the plan gives (or found there), read back, and
// the script waited for. Appends what it did to `lines`; Settings is closed
// again on every path after it opened.
ConnectResult connect(std::vector<std::string>& lines);

// Up to 8 s: whether the script answers a track list on its bridge.
bool waitForScript(std::vector<std::string>& lines);

}  // namespace tavrel::LiveCommands
