#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Logic/DialogControls.h"
#include "QVXCore/Master/MasterFile.h"
#include "QVXCore/Master/MasterSpec.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The master of the project open in Logic, bounced through Logic's own
// Bounce window and save panel from outside, then read back and checked.
// One bouncer serves one call of bounce(), on a background thread: it blocks
// for Logic's windows and for the written master.
class MasterBouncer {
public:
    MasterBouncer(MasterSpec spec, double timeout) : spec(std::move(spec)), timeout(timeout) {}

    MasterSpec spec;
    double timeout;  // seconds the wait for the written master may last
    std::vector<std::string> answered;  // dialogs answered and the wait's closing note
    std::optional<std::string> stoppedBy;  // why the wait stopped early

    // wav, aif, aiff, caf, mp3, m4a.
    static const std::set<std::string>& audioExtensions();

    // --- One bounce ---------------------------------------------------------
    // Drives the Bounce window for `name` (without extension) into `folder`
    // (made when missing). Never throws: refusals, stops and time-outs are
    // the result's failure sentence. `projectSampleRate` is what the checks
    // expect when the spec asks for the project's rate.
    MasterBounceResult bounce(int32_t pid, const std::filesystem::path& folder, const std::string& name,
                              std::optional<double> projectSampleRate);

    // --- What the folder held before ------------------------------------------
    // A file's size and modification time. A file whose name the folder held
    // before the bounce belongs to the bounce only when one of them changed:
    // an old "Song.wav" must not pass for the new master.
    struct FileStamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        bool operator==(const FileStamp&) const = default;
    };
    using FolderStamps = std::map<std::string, FileStamp>;
    // Every entry of the folder by name; empty when it cannot be listed.
    static FolderStamps stampsOf(const std::filesystem::path& folder);
    // Not in `before`, or its size or time differ from then.
    static bool newOrChanged(const std::filesystem::path& entry, const FolderStamps& before);
    // The folder's entries; empty when it cannot be listed.
    static std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder);
    // A file's extension, lower-case and without the dot.
    static std::string extensionOf(const std::filesystem::path& file);
    // The format whose files take the file's extension.
    static std::optional<MasterSpec::Format> formatOf(const std::filesystem::path& file);

    // --- The Bounce window ----------------------------------------------------
    struct PopupEntry {
        platform::AXElement element;
        std::vector<std::string> items;
    };
    // By "normalize", "mode", "fileType", "dither", "channels", "resolution",
    // "sampleRate".
    using PopupMap = std::map<std::string, PopupEntry>;
    using FormatBoxes = std::map<MasterSpec::Format::Case, platform::AXElement>;

    // File › Bounce › Project or Section, as the DAW names confirm it.
    static std::vector<std::string> bounceMenuPath();
    // The Edit menu's first item, read again for up to 3 s while it reads the
    // bare "Undo" or nothing.
    static std::optional<std::string> undoMenuTitle(int32_t pid);
    // The PCM, MP3 and M4A: AAC boxes, titled or bare with a text beside.
    static FormatBoxes formatCheckboxes(const std::vector<CollectedControl>& controls);
    static std::optional<MasterSpec::Format> formatForLabel(std::string_view label);
    // Classifies every pop-up but "Where:", adding a line for each to the inventory.
    static PopupMap popups(const platform::AXElement& window, std::vector<std::string>& inventory);
    static std::optional<std::string> classifyPopup(const std::vector<std::string>& titles);

    // Each chooses the spec's value and reads it back: none, else "Could not
    // find the <label> setting.", "<label>: no option matches." or "<label>
    // would not stay <item>.".
    static std::optional<std::string> setNormalize(std::string_view key, std::string_view label, const PopupMap& map,
                                                   const MasterSpec& spec);
    static std::optional<std::string> setMode(std::string_view key, std::string_view label, const PopupMap& map,
                                              const MasterSpec& spec);
    static std::optional<std::string> setFileFormat(std::string_view key, std::string_view label, const PopupMap& map,
                                                    const MasterSpec& spec);
    static std::optional<std::string> setResolution(std::string_view key, std::string_view label, const PopupMap& map,
                                                    const MasterSpec& spec);
    static std::optional<std::string> setSampleRate(std::string_view key, std::string_view label, const PopupMap& map,
                                                    const MasterSpec& spec);
    static std::optional<std::string> setFileType(std::string_view key, std::string_view label, const PopupMap& map,
                                                  const MasterSpec& spec);
    static std::optional<std::string> setDither(std::string_view key, std::string_view label, const PopupMap& map,
                                                MasterSpec::Dither dither);
    // The format's box set on or off; none, or "The <format> destination
    // would not stay on." (or off). None when there is no box.
    static std::optional<std::string> setDestination(MasterSpec::Format format, bool on, const FormatBoxes& boxes);

    // --- After the bounce -----------------------------------------------------
    static std::vector<std::filesystem::path> newAudioFiles(const std::vector<std::filesystem::path>& entries,
                                                            const std::set<std::string>& namesBefore);
    static std::vector<std::filesystem::path> otherNamedFiles(const std::vector<std::filesystem::path>& entries,
                                                              std::string_view name);
    // New audio files Logic wrote under another name, moved to the typed name
    // (".L"/".R" kept for split files) unless that name is taken; a line for each.
    static std::vector<std::string> renameToTypedName(const std::string& name, const std::filesystem::path& folder,
                                                      const std::set<std::string>& namesBefore,
                                                      const MasterSpec& spec);
    // The bounce's files of the asked formats, read back, by name.
    static std::vector<MasterFile> collectFiles(const std::string& name, const std::filesystem::path& folder,
                                                const std::set<MasterSpec::Format>& formats,
                                                const FolderStamps& before);
    // A sheet of Logic in one line: subrole, title, buttons, first texts.
    static std::string windowLine(const platform::AXElement& window);

    // --- The wait -------------------------------------------------------------
    // True once the master is written and Logic is done; false on Esc (the
    // bounce stopped), a question no answer is safe for, two minutes without
    // progress or a change, or the timeout; stoppedBy says which but the last.
    bool waitForMaster(const std::string& name, const std::filesystem::path& folder, int32_t pid,
                       const FolderStamps& before, bool undoSeen);
    // The folder's entries that belong to the bounce: new or changed, and
    // named after the master or visible new audio.
    static std::vector<std::filesystem::path> bounceFiles(const std::vector<std::filesystem::path>& entries,
                                                          std::string_view name, const FolderStamps& before);
    // "<name>:<bytes>".
    static std::string fileSignature(const std::filesystem::path& url);

    // Seconds the wait looks between ticks, and how long nothing may happen.
    static constexpr double tickSeconds = 0.7;
    static constexpr double stallSeconds = 120;

private:
    MasterBounceResult failedResult(std::string sentence) const;

    // One call's state.
    platform::MonoTime start_{};
    std::filesystem::path folder_;
    std::vector<std::string> readBack_;
    std::vector<std::string> inventory_;
};

}  // namespace tavrel
