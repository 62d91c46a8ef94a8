#pragma once

#include "QVXCore/DAW/PermissionSnapshot.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::app {

// What the feedback message says of this computer: the application's two
// version texts (either may be missing), the system's own long version text
// and the permission snapshot of the moment.
struct FeedbackSystem {
    std::optional<std::string> shortVersion;
    std::optional<std::string> bundleVersion;
    std::string osVersion;
    PermissionSnapshot permissions;

    // Now: the build's version, the system's name and version, a fresh
    // permission snapshot from the settings store.
    static FeedbackSystem current();
};

// The feedback window's state: the user's words, the two switches and the
// note after the last copy or save. One shared instance for the life of the
// process, nothing stored, so the words outlive the window but not a
// restart. Main thread only.
class FeedbackModel {
public:
    static constexpr std::string_view proposedFileName = "tavrel-feedback.txt";
    static constexpr std::string_view copiedNote = "Copied.";
    static constexpr std::string_view savedNote = "Saved.";
    static constexpr std::string_view couldNotSaveNote = "Could not save.";

    FeedbackModel();
    static FeedbackModel& shared();

    const std::string& text() const { return text_; }
    void setText(std::string text);
    bool includeSystem() const { return includeSystem_; }
    void setIncludeSystem(bool on);
    bool includeReport() const { return includeReport_; }
    void setIncludeReport(bool on);
    const std::optional<std::string>& saved() const { return saved_; }
    void setSaved(std::optional<std::string> note);

    // Whether there is anything to send: the words, trimmed, are not empty.
    bool hasWords() const;

    // The message from the state now and the facts the system source gives.
    std::string message(const std::optional<std::string>& report) const;
    // The same from given parts.
    static std::string message(std::string_view text, bool includeSystem, bool includeReport,
                               const FeedbackSystem& system, const std::optional<std::string>& report);
    // The five lines of versions and permissions.
    static std::string systemBlock(const FeedbackSystem& system);

    // Hands the message to `put` (the pasteboard) and notes "Copied.",
    // whatever the pasteboard answers.
    void copy(const std::optional<std::string>& report, const std::function<void(const std::string&)>& put);
    // Writes the message to `path` as UTF-8, replacing a file there only
    // once the whole message is on disk; notes "Saved." or "Could not save.".
    void save(const std::filesystem::path& path, const std::optional<std::string>& report);

    // Tests: where the system's facts come from (none: FeedbackSystem::current).
    void setSystemSource(std::function<FeedbackSystem()> source) { systemSource_ = std::move(source); }

    // Called after every change; a view removes its observer when it goes.
    int observe(std::function<void()> observer);
    void forget(int token);

private:
    void changed();

    std::string text_;
    bool includeSystem_ = true;
    bool includeReport_ = false;
    std::optional<std::string> saved_;
    std::function<FeedbackSystem()> systemSource_;
    std::vector<std::pair<int, std::function<void()>>> observers_;
    int nextToken_ = 0;
};

}  // namespace tavrel::app
