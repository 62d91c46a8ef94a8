#include "ScriptHost.h"

#include <unistd.h>

namespace tavrel::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* python = "/usr/bin/python3";

}  // namespace

bool ScriptHost::pythonAvailable() { return ::access(python, X_OK) == 0; }

platform::LiveScriptProcess::Options ScriptHost::processOptions(const Options& options, const fs::path& home) {
    const fs::path source(TAVREL_SOURCE_DIR);
    std::vector<std::string> arguments = {"--live", std::to_string(options.live), "--scenario", options.scenario};
    for (const auto& [name, value] : options.knobs) arguments.push_back("--knob=" + name + "=" + value);
    if (options.version) {
        arguments.push_back("--version");
        arguments.push_back(std::to_string(*options.version));
    }
    return {.runner = source / "Platform/SimulatedLive/stub_live/run_script.py",
            .scriptParent = source / "Resources/AbletonRemoteScript",
            .home = home,
            .python = python,
            .arguments = std::move(arguments)};
}

ScriptHost::ScriptHost(Options options) : process_(processOptions(options, home_.path())) {}

fs::path ScriptHost::folder() const { return home_.path() / "Library/Application Support/Tavrel/bridge"; }

bool ScriptHost::addTrack(const std::string& name) { return process_.ask("add " + name) == "added"; }

bool ScriptHost::knob(const std::string& name, const std::string& value) {
    return process_.ask("knob " + name + " " + value) == "set";
}

}  // namespace tavrel::test
