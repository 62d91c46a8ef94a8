#pragma once

#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The audio the user has selected in a running DAW: the file that holds it,
// its name, and the selected part of the file in seconds. A plain value.
struct SelectedAudio {
    // Raw values "Logic", "Live", "Pro Tools".
    enum class DAW { logic, live, proTools };

    // What went wrong, as a finished sentence (what() and message()).
    class Problem : public std::runtime_error {
    public:
        enum class Kind { unreadable, daw, nothingSelected, notAudio, noFile };

        static Problem unreadable(std::string reason);
        static Problem daw(std::string sentence);
        static Problem nothingSelected();
        static Problem notAudio();
        static Problem noFile();

        Kind kind() const { return kind_; }
        // The payload of unreadable and daw; empty otherwise.
        const std::string& text() const { return text_; }
        std::string message() const { return what(); }
        bool operator==(const Problem& other) const { return kind_ == other.kind_ && text_ == other.text_; }

    private:
        Problem(Kind kind, std::string text, const std::string& message)
            : std::runtime_error(message), kind_(kind), text_(std::move(text)) {}
        Kind kind_;
        std::string text_;
    };

    DAW daw = DAW::live;
    std::string name;
    std::filesystem::path file;
    double start = 0;             // seconds into the file, never negative
    std::optional<double> end;    // none: the end of the file
    std::optional<double> bpm;

    bool operator==(const SelectedAudio&) const = default;

    // Live, then Pro Tools, when running; Logic is never listed.
    static std::vector<DAW> runningDAWs();

    // The Live script's description of its selected clip (none: nothing is
    // selected). Marker positions beyond the file's length are sample
    // positions; a warped clip's tempo comes from its beats.
    static std::expected<SelectedAudio, Problem> fromLiveClip(const std::optional<Json::Value>& clip);

    // A file holding exactly the selected part: the selection's own file
    // when the part is all of it, else "<name>.wav" (32-bit float, "/" and
    // ":" in the name as "-") in `folder`. The part is written beside the
    // name and takes it only once whole, so a failure leaves whatever had
    // the name (the selection's own file included) as it was, and nothing
    // else. Throws Problem for an empty part, and std::runtime_error with the
    // audio layer's or the file system's sentence.
    static std::filesystem::path writePart(const SelectedAudio& selection, const std::filesystem::path& folder);
};

std::string_view rawValue(SelectedAudio::DAW daw);
std::optional<SelectedAudio::DAW> selectedAudioDAWFromRawValue(std::string_view raw);

// Reads what is selected in a DAW. Never throws: every failure is a problem
// with a sentence.
namespace SelectionAudioReader {

using Result = std::expected<std::vector<SelectedAudio>, SelectedAudio::Problem>;

// Pro Tools exports the selected clips into `folder`.
Result read(SelectedAudio::DAW daw, const std::filesystem::path& folder);

// Through the Live script in the bridge folder (the user's unless given).
Result readLive();
Result readLive(const std::filesystem::path& bridgeFolder);
// Through Pro Tools' scripting service on 127.0.0.1 (at `port`).
Result readProTools(const std::filesystem::path& folder, std::uint16_t port = 31416);

}  // namespace SelectionAudioReader
}  // namespace tavrel
