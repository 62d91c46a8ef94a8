#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QVXCore/Support/Json.h"

namespace tavrel {

// One connection to our control-surface script running inside Live: a token
// handshake, then requests and replies of one compact JSON object per line,
// strictly one at a time. While a connection exists no other can be opened
// in the process (the bridge turn); releasing the object closes it.
//
// The bridge folder and its two files belong to the script. A folder or file
// there that another user owns, or that others may read, is not trusted, and
// neither is a listener running as another user: all count as no script.
//
// A connection that fell out of step with the script (a time-out, a frame
// written in part, a reply that does not parse or answers another request)
// is closed at once, so that a late reply can never answer a later request;
// requests on it then fail with notRunning. A script `error` reply, or a
// reply of the wrong shape for a typed command, leaves it open.
//
// Blocking: every call waits in socket calls bounded by the I/O time-out,
// and opening may first wait for the turn. Not for the main thread.
class AbletonBridge {
public:
    struct Failure {
        enum class Case {
            refused,     // the handshake was refused; `text` is the reason
            live,        // the script refused a request, or is too old for it
            notRunning,  // no script to talk to, or it closed the connection
            timedOut,    // no turn in time, a read ran out of time, a frame not written whole
            malformed,   // not one JSON object a line, a wrong id or shape, over 4 MiB unbroken
        };
        Case kind = Case::notRunning;
        std::string text;  // refused and live only

        static Failure refused(std::string text) { return {Case::refused, std::move(text)}; }
        static Failure live(std::string text) { return {Case::live, std::move(text)}; }
        static Failure notRunning() { return {Case::notRunning, {}}; }
        static Failure timedOut() { return {Case::timedOut, {}}; }
        static Failure malformed() { return {Case::malformed, {}}; }

        // The case name, with the text for refused and live:
        // timedOut, live("Track 2 is now called …").
        std::string description() const;
        bool operator==(const Failure&) const = default;
    };

    template <class T>
    using Result = std::expected<T, Failure>;

    // Raised by request() before anything is written, for arguments that JSON
    // cannot carry (a number that is not finite, text that is not UTF-8).
    class EncodingError : public std::invalid_argument {
    public:
        using std::invalid_argument::invalid_argument;
    };

    // MARK: Replies

    struct Track {
        std::int64_t index = 0;
        std::string name;
        bool folder = false;  // a group track
        std::optional<std::string> group;
        std::optional<std::int64_t> colorIndex;
        std::optional<std::int64_t> color;
        std::optional<std::int64_t> clipCount;
        std::optional<std::int64_t> deviceCount;
        std::optional<bool> muted;
        std::optional<bool> soloed;
        // None from an older script that does not count them (not 0).
        std::optional<std::int64_t> arrangementClipCount;
        bool operator==(const Track&) const = default;
    };

    struct Clip {
        std::string name;
        bool arrangement = false;
        bool operator==(const Clip&) const = default;
    };

    struct ColorReport {
        std::optional<std::int64_t> colorIndex;
        std::optional<std::int64_t> color;
        bool operator==(const ColorReport&) const = default;
    };

    struct SendLevels {
        double before = 0;
        double now = 0;
        bool operator==(const SendLevels&) const = default;
    };

    struct ArrangementCopy {
        std::optional<std::int64_t> arrangementClips;
        std::optional<double> lastEventTime;
        bool operator==(const ArrangementCopy&) const = default;
    };

    // Positions and lengths in beats.
    struct Loop {
        bool on = false;
        double start = 0;
        double length = 0;
        bool operator==(const Loop&) const = default;
    };

    struct LoopChange {
        Loop before;
        Loop now;
        bool operator==(const LoopChange&) const = default;
    };

    struct Song {
        std::optional<double> tempo;
        std::optional<std::int64_t> rootNote;
        std::optional<std::string> scaleName;
        std::vector<std::int64_t> scaleIntervals;
        std::optional<double> songLength;
        std::optional<double> lastEventTime;
        std::optional<Loop> loop;
        std::optional<bool> isPlaying;
        std::optional<std::int64_t> signatureNumerator;
        std::optional<std::int64_t> signatureDenominator;
        std::optional<bool> scaleMode;

        // Beats in a bar: 6/8 gives 3, 7/4 gives 7; 4 without a usable signature.
        double beatsPerBar() const;
        bool operator==(const Song&) const = default;
    };

    struct TrackMusic {
        std::int64_t index = 0;
        bool drums = false;
        // Note length in beats for each pitch class, C first.
        std::array<double, 12> beats{};
        std::int64_t noteCount = 0;
        std::vector<std::string> files;
        bool operator==(const TrackMusic&) const = default;
    };

    struct DeviceParameter {
        std::string name;
        double value = 0;
        std::string text;
        std::string display;
        std::optional<double> min;
        std::optional<double> max;
        bool quantized = false;
        bool enabled = true;
        bool automated = false;
        bool operator==(const DeviceParameter&) const = default;
    };

    struct Device {
        std::vector<std::int64_t> path;  // handed back unchanged to the parameter commands
        std::string name;
        std::string className;
        std::string displayName;
        std::vector<DeviceParameter> parameters;
        bool operator==(const Device&) const = default;
    };

    // One value a parameter can take, with Live's words for it.
    struct Choice {
        double value = 0;
        std::string text;
        std::string display;
        bool operator==(const Choice&) const = default;
    };

    struct ChoiceChange {
        Choice before;
        Choice now;
        bool operator==(const ChoiceChange&) const = default;
    };

    struct Sweep {
        std::vector<Choice> runs;
        bool back = false;  // the parameter was back at its starting value afterwards
        bool operator==(const Sweep&) const = default;
    };

    // MARK: Opening

    static constexpr double defaultTurnTimeout = 15;
    // Bytes held without a line feed before the script counts as misbehaving.
    static constexpr std::size_t bufferLimit = 4'194'304;
    // The longest socket path the script's platform can bind.
    static constexpr std::size_t socketPathLimit = 103;
    static constexpr std::int64_t selectedClipVersion = 12;
    static constexpr std::string_view notAuthorised = "not authorised";
    static constexpr std::string_view olderScriptSentence =
        "Live is running an older Tavrel script. Quit Live and open it again.";

    // ~/Library/Application Support/Tavrel/bridge, from HOME at each call.
    static std::filesystem::path directory();
    // Whether both "live.sock" and "live.token" exist there; reads nothing.
    static bool isAvailable(const std::filesystem::path& folder);

    // Takes the turn (waiting up to `turnTimeout` seconds), reads the token,
    // connects and answers the script's challenge. `ioTimeout` (seconds,
    // finite and positive, else std::invalid_argument) bounds every single
    // read and write for the connection's whole life.
    static Result<std::unique_ptr<AbletonBridge>> connect(const std::filesystem::path& folder, double ioTimeout,
                                                          double turnTimeout = defaultTurnTimeout);
    static Result<std::unique_ptr<AbletonBridge>> connect(double ioTimeout);

    ~AbletonBridge();
    AbletonBridge(const AbletonBridge&) = delete;
    AbletonBridge& operator=(const AbletonBridge&) = delete;

    // The version the script announced; none when it announced none.
    std::optional<std::int64_t> scriptVersion() const { return scriptVersion_; }

    // MARK: Requests

    // Sends `op` with `arguments` (a JSON object; `op` and `id` are set by
    // the bridge) and gives the reply's `result`, null when it has none.
    // Throws EncodingError for arguments JSON cannot carry.
    Result<Json::Value> request(std::string_view op, Json::Value arguments = Json::Value::object());

    // Tracks and clips. `expected` is the name the caller last read for the
    // track; the script refuses to touch a track that no longer has it.
    Result<std::vector<Track>> tracks();
    Result<std::vector<Track>> deleteEmptyTrack(std::int64_t index, std::string_view expected);
    Result<ColorReport> setColor(std::int64_t index, std::string_view expected, std::int64_t colorIndex);
    Result<std::string> renameTrack(std::int64_t index, std::string_view expected, std::string_view name);
    Result<void> showTrack(std::int64_t index, std::string_view expected);
    Result<bool> setSolo(std::int64_t index, std::string_view expected, bool solo);
    Result<SendLevels> setSend(std::int64_t index, std::string_view expected, std::int64_t send, double value);
    Result<std::vector<Clip>> clips(std::int64_t index);
    Result<std::vector<Clip>> nameClips(std::int64_t index, std::string_view expected, std::string_view name);
    Result<ArrangementCopy> clipToArrangement(std::int64_t index, std::string_view expected, double time);
    Result<bool> undo();

    // The song, its music and the arrangement loop.
    Result<Song> song();
    Result<std::vector<TrackMusic>> music();
    // The clip selected in Live as the script describes it, none when none
    // is; refused without asking a script older than selectedClipVersion.
    Result<std::optional<Json::Value>> selectedClip();
    Result<LoopChange> setLoop(double start, double length, bool on);

    // Devices and parameters.
    Result<std::vector<Device>> allDevices(std::int64_t index, bool parameters);
    Result<std::vector<Choice>> parameterValues(std::int64_t index, std::string_view expected,
                                                const std::vector<std::int64_t>& path, std::string_view device,
                                                std::string_view parameter);
    Result<ChoiceChange> setDeviceParameter(std::int64_t index, std::string_view expected,
                                            const std::vector<std::int64_t>& path, std::string_view device,
                                            std::string_view parameter, double value);
    Result<Sweep> parameterSweep(std::int64_t index, std::string_view expected, const std::vector<std::int64_t>& path,
                                 std::string_view device, std::string_view parameter, std::int64_t samples,
                                 std::int64_t settle);
    Result<void> loadLiveDevice(std::int64_t index, std::string_view expected, std::string_view name);

    // MARK: Reading replies

    // What the connection and the typed commands make of the script's bytes,
    // without a socket, so that any reply can be tried on its own.
    struct Replies {
        // One received line: a JSON object, else malformed.
        static Result<Json::Value> line(std::string_view line);
        // The `result` of the reply to request `id` (null when it has none):
        // malformed for a reply to another request, live for a script error.
        static Result<Json::Value> result(Json::Value reply, std::int64_t id);

        // The results of the typed commands, as each reads them.
        static Result<std::vector<Track>> tracks(const Json::Value& result);
        static Result<ColorReport> colorReport(const Json::Value& result);
        static Result<std::string> renamed(const Json::Value& result);
        static Result<bool> soloed(const Json::Value& result);
        static Result<SendLevels> sendLevels(const Json::Value& result);
        static Result<std::vector<Clip>> clips(const Json::Value& result);
        static Result<ArrangementCopy> arrangementCopy(const Json::Value& result);
        static bool undone(const Json::Value& result);
        static Result<Song> song(const Json::Value& result);
        static Result<std::vector<TrackMusic>> music(const Json::Value& result);
        static std::optional<Json::Value> selectedClip(Json::Value result);
        static Result<LoopChange> loopChange(const Json::Value& result);
        static Result<std::vector<Device>> devices(const Json::Value& result);
        static Result<std::vector<Choice>> choices(const Json::Value& result);
        static Result<ChoiceChange> choiceChange(const Json::Value& result);
        static Result<Sweep> sweep(const Json::Value& result);
    };

    // MARK: Helpers

    // Any JSON number, as a double.
    static std::optional<double> numberField(std::string_view key, const Json::Value& object);
    // A JSON number with a whole value that fits 64 bits.
    static std::optional<std::int64_t> integerField(std::string_view key, const Json::Value& object);
    static std::optional<std::int64_t> integerValue(const Json::Value& value);

private:
    AbletonBridge() = default;

    Result<void> open(const std::filesystem::path& folder, double ioTimeout, double turnTimeout);
    Result<void> send(const Json::Value& object);
    // One send call for a whole frame.
    Result<void> write(std::string_view bytes);
    Result<Json::Value> receive();
    // Ends a connection that is out of step; later requests fail at once.
    void breakOff();

    int fd_ = -1;
    std::string buffer_;
    std::optional<std::int64_t> scriptVersion_;
    std::int64_t nextID_ = 1;
    bool holdsTurn_ = false;
    bool brokenOff_ = false;
};

}  // namespace tavrel
