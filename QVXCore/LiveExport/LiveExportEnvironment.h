#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <cstdint>
#include <expected>
#include <functional>

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Export/DAWAnswerer.h"
#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Master/MasterSpec.h"
#include "QVXCore/StemExport/StemFile.h"

namespace tavrel {

// What a Live export hands to the export-window driver.
struct LiveExportWindowSettings {
    std::string renderedTrack;  // "All Individual Tracks", "Main"
    bool includeReturnsAndMain = false;
    std::optional<std::string> pcmFileType;  // "WAV", "AIFF"; none: no PCM file
    std::optional<std::string> bitDepth;     // "16", "24", "32"
    std::optional<int> sampleRate;           // none: as Live has it
    MasterSpec::Dither dither = MasterSpec::Dither::none;
    bool normalize = false;
    bool encodeMP3 = false;
    int expectedFiles = 0;
};

// What the export-window driver gives back.
struct LiveExportWindowResult {
    std::vector<std::filesystem::path> files;
    std::vector<std::string> lines;
    std::optional<std::string> failure;
    std::optional<int> sampleRate;
    double seconds = 0;
    std::optional<std::string> lengthLine;
};

// The Live side of an export run: opens a set and waits for our script in
// it, drives Live's own export window and save panel for stems and the
// master, waits for the render, checks and names Live's files. It never
// saves or closes a set.
class LiveExportEnvironment final : public ExportRun::Environment {
public:
    using AXElement = platform::AXElement;

    LiveExportEnvironment(std::int32_t pid, std::optional<std::filesystem::path> setURL);

    std::int32_t pid() const { return pid_; }
    const std::optional<std::filesystem::path>& setURL() const { return setURL_; }
    const std::vector<std::string>& openedHere() const { return openedHere_; }

    // ExportRun::Environment
    std::string dawName() const override { return "Live"; }
    std::string documentWord() const override { return "set"; }
    ExportRun::Front front() override;
    ExportRun::Report open(const std::filesystem::path& url) override;
    bool save() override { return false; }
    std::optional<std::vector<std::string>> instrumentTrackNames() override { return std::nullopt; }
    std::optional<std::vector<std::string>> audioTrackNames() override { return std::nullopt; }
    ExportRun::Report printTracksInPlace(const std::vector<std::string>&, const BounceSpec&) override {
        return notDone("Printing tracks in place");
    }
    ExportRun::Report printRegionsInPlace(const BounceSpec&, bool) override {
        return notDone("Printing regions in place");
    }
    ExportRun::Report groupLooseTracks() override {
        return notDone("Making group tracks (Live's scripting cannot)");
    }
    ExportRun::Report exportStems(const StemRequest& request) override;
    ExportRun::Report exportMaster(const MasterSpec& spec, const std::filesystem::path& parent,
                                   const std::string& projectName,
                                   const std::optional<std::filesystem::path>& stemsFolder) override;
    ExportRun::Report close(bool saveFirst) override;

    // A set's name: its file name without the extension.
    static std::string nameOf(const std::filesystem::path& url);
    std::string setName() const;
    bool titleShows(const std::filesystem::path& url) const;
    void noteOpenedHere(const std::filesystem::path& url);
    // Presses the button of every plain notice Live shows; their texts.
    std::vector<std::string> answerNotices();
    static ExportRun::Report notDone(std::string_view what);

    // The export window, its save panel and the wait for Live's render.
    LiveExportWindowResult exportThroughWindow(const LiveExportWindowSettings& settings, const std::string& baseName,
                                               const std::filesystem::path& folder);
    LiveExportWindowResult driveExportWindow(const LiveExportWindowSettings& settings, const std::string& baseName,
                                             const std::filesystem::path& folder);
    static std::function<bool(const std::string&)> renderedTrackTest(const LiveExportWindowSettings& settings);
    static LiveExportWindowResult cancelExportWindow(std::string_view message, const AXElement& window,
                                                     LiveExportWindowResult result);
    static LiveExportWindowResult cancelSavePanel(std::string_view message, const AXElement& panel,
                                                  const AXElement& window, LiveExportWindowResult result);
    std::optional<std::string> setNumberChoice(std::string_view label, std::string_view wanted,
                                               const AXElement& window, std::vector<std::string>& lines,
                                               long long number) const;
    static std::string digits(std::string_view text);
    static bool digitsEqual(std::string_view text, long long number);

    struct WaitOutcome {
        std::vector<std::filesystem::path> files;
        std::vector<std::string> lines;
        std::optional<std::string> failure;
    };
    WaitOutcome waitForExport(const std::filesystem::path& folder, const std::vector<AXElement>& windowsBefore,
                              int expected, const AXElement& savePanel, const AXElement& exportWindow) const;
    // Audio files at any depth below the folder, hidden ones skipped, by path.
    static std::vector<std::filesystem::path> listing(const std::filesystem::path& folder);

    // The export window's controls (no state; Live's elements).
    struct MenuItem {
        std::string title;
        AXElement element;
    };
    struct ChoiceOutcome {
        std::optional<std::string> value;
        std::vector<std::string> offered;
    };
    using Counter = int;
    static constexpr int searchLimit = 5000;
    static const std::vector<std::string>& exportMenuPath();
    static std::vector<std::string> labelSet(std::string_view label);
    static std::optional<AXElement> findDescribed(const AXElement& root, int depth, int maxDepth, Counter& counter,
                                                  const std::vector<std::string>& labels);
    static std::optional<AXElement> findMenu(const AXElement& root, int depth, int maxDepth, Counter& counter);
    static std::optional<AXElement> findProgressIndicator(const AXElement& root, int depth, int maxDepth,
                                                          Counter& counter);
    static std::optional<AXElement> findCancelButton(const AXElement& root, int depth, int maxDepth,
                                                     Counter& counter);
    static bool isCancelButton(const AXElement& element);
    static void collectMenuItems(const AXElement& root, int depth, int maxDepth, std::vector<MenuItem>& items);
    static std::optional<AXElement> findControl(std::string_view label, const AXElement& window);
    static std::optional<std::vector<AXElement>> findPositionFields(std::string_view label, const AXElement& window);
    static std::optional<std::vector<long long>> readNumbers(const std::vector<AXElement>& elements);
    static bool stepTo(const AXElement& element, long long target);
    static std::pair<std::optional<AXElement>, std::vector<MenuItem>> openPopUp(const AXElement& popUp,
                                                                                std::int32_t pid);
    static void closeMenu(const std::optional<AXElement>& menu, std::int32_t pid);
    static ChoiceOutcome choose(const AXElement& popUp, std::int32_t pid,
                                const std::function<bool(const std::string&)>& test);
    static ChoiceOutcome chooseNumber(const AXElement& popUp, std::int32_t pid, long long number);
    static ChoiceOutcome chooseUppercased(const AXElement& popUp, std::int32_t pid, std::string_view name);
    static ChoiceOutcome chooseDigits(const AXElement& popUp, std::int32_t pid, std::string_view wanted);
    static ChoiceOutcome chooseDither(const AXElement& popUp, std::int32_t pid, MasterSpec::Dither dither);
    static std::optional<std::string> setNamedChoice(std::string_view label, std::string_view name,
                                                     std::string_view display, const AXElement& window,
                                                     std::int32_t pid, std::vector<std::string>& lines);
    static std::optional<std::string> setDigitsChoice(std::string_view label, std::string_view wanted,
                                                      std::string_view display, const AXElement& window,
                                                      std::int32_t pid, std::vector<std::string>& lines);
    static std::optional<std::string> setDitherChoice(std::string_view label, MasterSpec::Dither dither,
                                                      std::string_view display, const AXElement& window,
                                                      std::int32_t pid, std::vector<std::string>& lines);
    static bool ditherMatches(MasterSpec::Dither dither, std::string_view title);
    static std::string_view ditherText(MasterSpec::Dither dither);
    static bool setSwitch(const AXElement& element, bool on);
    static std::string positionText(const std::vector<long long>& numbers);
    static std::string windowText(const AXElement& window);
    static std::expected<AXElement, std::string> openExportWindow(std::int32_t pid);
    static bool audioIsDisabled();
    static std::optional<std::string> savePromptName(std::string_view text);
    static bool isPlainNotice(const std::vector<DAWQuestionReader::Button>& buttons);

    // AAC from the rendered PCM file; tests put in their own.
    using AACEncoder = std::function<std::expected<void, std::string>(
        const std::filesystem::path& source, const std::filesystem::path& target, int kbps)>;
    static void setAACEncoderForTests(AACEncoder encoder);
    static std::expected<void, std::string> encodeAAC(const std::filesystem::path& source,
                                                      const std::filesystem::path& target, int kbps);

    // A file Live wrote, by name, and its length in seconds.
    struct Measured {
        std::string name;
        double seconds = 0;
        bool operator==(const Measured&) const = default;
    };

    struct Named {
        std::map<std::string, std::filesystem::path> delivered;  // track name to its file
        std::vector<std::string> lines;
        bool operator==(const Named&) const = default;
    };

    static constexpr std::string_view lengthCheckName = "Every file is the song's length";
    static const std::set<std::string>& audioExtensions();

    // Checks and naming (synchronous, on the export's thread).
    static StemCheck lengthCheck(std::string_view leading, const std::vector<Measured>& files, double songSeconds);
    static std::vector<Measured> offLengthFiles(const std::vector<Measured>& files, double songSeconds,
                                                double tolerance);
    // Names the files Live wrote after the chosen tracks and moves the rest
    // into the side folder; never replaces a file and never deletes one.
    static Named matchFiles(const std::vector<std::filesystem::path>& written, const std::filesystem::path& folder,
                            const std::vector<std::string>& allNames, const std::vector<std::string>& chosen,
                            std::string_view sideName);
    static std::vector<std::filesystem::path> audioFiles(const std::vector<std::filesystem::path>& files,
                                                         const std::set<std::string>& extensions);
    // The running Live's short version, up to the first space.
    static std::optional<std::string> liveVersion();

    // Through the bridge, one connection a request, so that the bridge is
    // never held while Live's windows are driven.
    static constexpr double ioTimeout = 5;
    static constexpr double turnTimeout = 15;
    // The tracks whose solo did not take.
    static std::vector<AbletonBridge::Track> soloTracks(const std::vector<AbletonBridge::Track>& tracks);
    static void restoreLoop(const std::optional<AbletonBridge::Loop>& loop);

    static constexpr std::string_view scriptSentence =
        "Live's Tavrel script is not answering: in Live's Settings \u203A Tempo & MIDI, choose Tavrel as a "
        "Control Surface.";

private:
    bool isQuestion(const DAWQuestionReader::Seen& seen) const;
    bool scriptAnswers() const;

    std::int32_t pid_;
    std::optional<std::filesystem::path> setURL_;
    std::vector<std::string> openedHere_;
};

}  // namespace tavrel
