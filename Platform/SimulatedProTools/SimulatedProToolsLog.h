#pragma once

// Pro Tools' own text log as the simulated Pro Tools writes it: one file
// "Pro_Tools_<yyyy-MM-dd_HHmmss>.txt" (named after the process clock when
// made) in a folder, the user's "Library/Logs/Avid" under $HOME unless told.
// Every write appends one line and dates the file by the process clock, so
// a test on a manual clock decides how long the log has been quiet.
//
//   ScopedManualClock clock;
//   SimulatedProToolsLog log;
//   log.plugInLoading("Comp X", "Vox");   // Pro Tools stops here
//   clock->advance(Seconds(20));          // ... and goes quiet

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::platform {

class SimulatedProToolsLog {
public:
    explicit SimulatedProToolsLog(std::filesystem::path folder = defaultFolder());

    // $HOME/Library/Logs/Avid.
    static std::filesystem::path defaultFolder();
    std::filesystem::path file() const;

    // Appends "<time>  <line>" and dates the file now. Safe from any thread.
    void write(std::string_view line);
    // The two lines Pro Tools writes as it loads a plug-in, the last it
    // writes when the plug-in's own window then waits for the user:
    //   InstantiatePlugIn: name: "Comp X" track "Vox"
    //   loading plugin DLL Comp X.aaxplugin
    void plugInLoading(std::string_view plugIn, const std::optional<std::string>& track = std::nullopt);

private:
    mutable std::mutex mutex_;
    std::filesystem::path file_;
};

}  // namespace tavrel::platform
