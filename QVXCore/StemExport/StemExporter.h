#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/StemExport/DialogMatch.h"
#include "QVXCore/StemExport/StemExportResult.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tavrel {

// Exports the tracks of the open project as stems and describes the
// delivery.
struct StemExporter {
    DeliverySpec spec;
    double timeout = 900;  // seconds for the written files to appear

    // How a path goes into a Go to Folder sheet's field.
    enum class PathEntry {
        // Put on the general pasteboard and pasted with Command-A, Command-V;
        // the pasteboard's items are written back after.
        paste,
        // The field's value set to the path and "/", then Delete typed, so
        // the application sees a keystroke in the field.
        setAndBackspace,
    };

    // Points an open save panel at `destination` (a folder that exists)
    // through its Go to Folder sheet: none when the panel's Where: then shows
    // the folder, else a lower-case sentence saying what went wrong. Opening
    // the sheet is tried three times (with `paste`, the third with "/");
    // once it opened, a failure cancels the sheet and answers at once. The
    // panel is left open either way. Blocks for seconds.
    static std::optional<std::string> goToFolder(const std::filesystem::path& destination,
                                                 const platform::AXElement& panel, int32_t pid, PathEntry entry);

    // Writes the read-me "_DELIVERY-REPORT.md" and the manifest
    // "_manifest.json" into the notes folder of the result's folder, each
    // replacing an earlier one. Gives the read-me's location (also when a
    // write failed), or none without a folder, when nothing is written.
    // `daw` is the name the user knows: "Logic", "Pro Tools", "Live".
    static std::optional<std::filesystem::path> writeReadMe(const StemExportResult& result, const DeliverySpec& spec,
                                                            std::string_view projectName, std::string_view daw);

    // The read-me's text, dated now by the process clock.
    static std::string readMe(const StemExportResult& result, const DeliverySpec& spec, std::string_view projectName,
                              std::string_view daw);
    // The manifest, pretty-printed with sorted keys.
    static std::string manifest(const StemExportResult& result, const DeliverySpec& spec,
                                std::string_view projectName);

    // --- The export through File › Export ------------------------------------
    // Side folders inside a destination; their files are not delivered.
    static constexpr std::string_view blankStemsFolder = "_blank stems (not delivered)";
    static constexpr std::string_view folderMixesFolder = "_folder mixes (do not import)";

    // Exports every track of the project open in Logic as its own file into
    // a new dated folder under `parent`, sorts out what is not delivered,
    // converts rates, verifies and writes the read-me. Never throws; blocks
    // from seconds to four times `timeout`. `groups` wins over `chosen`.
    StemExportResult exportStems(int32_t pid, const std::filesystem::path& parent,
                                 const std::vector<std::string>& trackNames,
                                 const std::vector<std::string>& expectedNames,
                                 const std::vector<std::string>& folderNames, const std::vector<std::string>& exportPath,
                                 const std::optional<std::vector<std::string>>& groups = std::nullopt,
                                 const std::optional<std::vector<std::string>>& chosen = std::nullopt,
                                 const std::vector<std::string>& notes = {}) const;

    // "<project> <suffix> <yyyyMMdd-HHmmss>" under `parent` ("/" and ":" in
    // the name made "-"), local time of the process clock, made with its
    // parents. Throws std::runtime_error "Destination already exists." when
    // anything is at the path, std::filesystem::filesystem_error when it
    // cannot be made.
    static std::filesystem::path makeDestination(const std::filesystem::path& parent, std::string_view projectName,
                                                 std::string_view suffix);
    static constexpr std::string_view destinationExists = "Destination already exists.";

    // The project's rate from "Alternatives/000/MetaData.plist"; none when
    // it does not read as a number.
    static std::optional<double> projectSampleRate(const std::filesystem::path& bundle);

    // --- File › Export's items ----------------------------------------------
    // The all-tracks item: the stored path when it is one of the two known,
    // else "File", "Export", "All Tracks as Audio Files".
    static std::vector<std::string> exportAllTracksPath();
    // The selected-tracks item's path when its number is `selectedCount`,
    // else a sentence.
    static std::variant<std::vector<std::string>, std::string> exportMenuItem(int32_t pid, int selectedCount);
    // The first File › Export item that names a number of tracks: its title
    // as Logic shows it and the number.
    static std::optional<std::pair<std::string, int>> selectedTracksItem(int32_t pid);
    // 12 of "12 Tracks as Audio Files…"; none for other titles.
    static std::optional<int> trackCountInItemTitle(std::string_view title);

    // --- The wait for the written stems -------------------------------------
    struct WaitOutcome {
        bool finished = false;
        std::vector<std::string> lines;
        std::optional<std::string> sentence;  // why the wait ended early
    };
    // Watches the destination, Logic's progress window and its Edit menu
    // until the stems count as written, Esc, an unanswerable question, no
    // stem in two minutes, or the time limits.
    WaitOutcome waitForStems(const std::filesystem::path& destination, const platform::AXElement& dialog,
                             int32_t pid, const std::vector<std::string>& expectedNames, bool undoReadBefore) const;
    // The finishing rule, asked while the folder stood still for
    // `stillSeconds`. `progressGone`: seen before and gone now.
    struct StillFolder {
        std::vector<std::string> fileNames;  // audio files written
        bool allPlayable = false;            // each opens as audio with frames
        LogicAnswer answer = LogicAnswer::answers;
        bool progressGone = false;
        bool progressUp = false;
        double stillSeconds = 0;
    };
    static bool stemsFinished(const StillFolder& folder, const std::vector<std::string>& expectedNames);

    // --- After the export -----------------------------------------------------
    // Blank stems (silent or only a noise floor) moved into blankStemsFolder;
    // the names moved. A name taken there leaves the file where it is.
    static std::vector<std::string> moveBlankStems(const std::filesystem::path& folder, const DeliverySpec& spec);
    // "left out — <name>: silent, kept in "_blank stems (not delivered)"".
    static std::vector<std::string> blankStemNotes(const std::vector<std::string>& names);
    // The folder stacks' own files moved into folderMixesFolder, never
    // replacing a file there.
    static std::vector<std::string> moveFolderMixes(const std::filesystem::path& folder, const DeliverySpec& spec,
                                                    const std::vector<std::string>& folderTrackNames);
    struct RateOutcome {
        std::optional<std::string> note;
        std::vector<std::string> problems;
        std::optional<StemCheck> check;
        bool operator==(const RateOutcome&) const = default;
    };
    // Every stem converted in place to the spec's convertToRate.
    static RateOutcome convertRates(const std::filesystem::path& folder, const DeliverySpec& spec);
    // "1 stem", "3 stems".
    static std::string counted(int number, std::string_view noun);
};

}  // namespace tavrel
