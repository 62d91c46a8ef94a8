#include "QVXCore/Delivery/ReportAdvice.h"

#include "QVXCore/Projects/Product.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::ReportAdvice {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Rows that check a rate are named after it: "The mix is 48 kHz", "Stems
// are at 44.1 kHz to 48 kHz". Their names would otherwise read as bit-depth
// rows ("the mix is ...") or fit no rule at all.
bool endsInRate(std::string_view lowered) {
    static const Text::Regex rate(R"([0-9]+(?:\.[0-9]+)? ?khz\s*$)");
    return rate.search(lowered).has_value();
}

}  // namespace

std::optional<std::string> advice(std::string_view checkName, bool passed) {
    if (passed) return std::nullopt;
    const std::string name = Text::lowercased(checkName);

    if (startsWith(name, "files exported"))
        return "Some files could not be read back — the disk may be full, or the export was stopped midway. "
               "Export again.";
    if (startsWith(name, "sample rate") || endsInRate(name))
        return "These files came out at another rate. Set the rate in the stems' format, or let " + Product::name() +
               " convert them.";
    if (startsWith(name, "bit depth") || (contains(name, " are ") && contains(name, "-bit")) ||
        startsWith(name, "the mix is"))
        return "These files are at another bit depth than asked. Check the format, then export again.";
    if (contains(name, "same length"))
        return "Not every file runs to the same end, so they won't line up from bar 1. Turn on “to the project end”.";
    if (startsWith(name, "no clipping") || contains(name, "peaks at"))
        return "These go over the limit. Turn the track or the mix down a little, or normalise to “overload only”.";
    if (startsWith(name, "no blank files"))
        return "These files have nothing on them — usually a muted track or one whose regions are outside the song. "
               "Leave them out, or check the track.";
    if (contains(name, "named after a track"))
        return "No track in the session has these names — a track renamed while it exported, or a folder stack. "
               "Check the names before sending.";
    if (contains(name, "folder mix"))
        return "A folder stack's mix was exported beside its own tracks — imported together they play twice. "
               "Leave one out.";
    if (contains(name, "has a file") || contains(name, "every stem was bounced"))
        return "Tracks with regions have no file. A track that was muted, hidden or whose audio was missing is "
               "skipped.";
    if (contains(name, "project was not changed"))
        return "Logic recorded a change during the export. Nothing was saved — undo it in Logic if it matters.";
    if (contains(name, "not silent") || contains(name, "delivered"))
        return "Nothing came out. The project may have nothing playing between its start and end.";
    if (contains(name, "stereo"))
        return "These are mono where stereo is asked for. Export them as stereo, or check the track's output.";
    if (contains(name, "silence at each end"))
        return "The delivery asks for silence at the start and the end. Add it in the project, then export again.";
    if (contains(name, "aac")) return "Encoded to AAC it clips — Apple checks for this. Turn the mix down about 1 dB.";
    if (contains(name, "true peak") || contains(name, "loudness"))
        return "Louder than the delivery allows. Turn the mix down until it fits.";
    if (contains(name, "mp3 at")) return "The MP3 was made at a lower bit rate than asked. Set it in the bounce window.";
    return std::nullopt;
}

}  // namespace tavrel::ReportAdvice
