#pragma once

#include "QVXCore/Organise/BounceSpec.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "QVXCore/Export/ExportRunOutput.h"

namespace tavrel::ExportRun {

// --- Status -----------------------------------------------------------------

// One step's state in an export-side run; done, skipped and stopped carry a
// sentence.
struct Status {
    enum class Case { done, skipped, stopped, waiting, running };
    Case kind = Case::waiting;
    std::string text;

    static Status done(std::string text) { return {Case::done, std::move(text)}; }
    static Status skipped(std::string text) { return {Case::skipped, std::move(text)}; }
    static Status stopped(std::string text) { return {Case::stopped, std::move(text)}; }
    static Status waiting() { return {Case::waiting, {}}; }
    static Status running() { return {Case::running, {}}; }

    bool operator==(const Status&) const = default;
};

// --- Report -----------------------------------------------------------------

// What one environment operation did.
struct Report {
    bool ok = false;
    std::string summary;
    std::vector<std::string> filesWritten;
    bool operator==(const Report&) const = default;
};

// --- Front ------------------------------------------------------------------

// The DAW's front document.
struct Front {
    std::optional<std::filesystem::path> url;  // none without an open project
    std::optional<std::string> name;
    std::optional<bool> edited;
    bool otherUnsaved = false;
    bool operator==(const Front&) const = default;
};

// --- Environment ------------------------------------------------------------

// The per-DAW side of an export run: the operations the print in place run
// calls. Synchronous, on the run's thread.
class Environment {
public:
    virtual ~Environment() = default;
    virtual Front front() = 0;
    // True when the save was confirmed.
    virtual bool save() = 0;
    // None when the DAW could not be asked.
    virtual std::optional<std::vector<std::string>> audioTrackNames() = 0;
    virtual std::optional<std::vector<std::string>> instrumentTrackNames() = 0;
    virtual Report printTracksInPlace(const std::vector<std::string>& tracks, const BounceSpec& spec) = 0;
    // The regions selected in the DAW.
    virtual Report printRegionsInPlace(const BounceSpec& spec, bool replaceRegions) = 0;
};

}  // namespace tavrel::ExportRun
