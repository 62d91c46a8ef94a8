#include "QVXCore/Delivery/DeliveryTarget.h"

#include "QVXCore/Support/EnumCases.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {
namespace {

using FileType = DeliverySpec::FileType;
using BitDepth = DeliverySpec::BitDepth;
using Normalize = DeliverySpec::Normalize;
using Format = MasterSpec::Format;
using Output = ExportRun::Output;
using RateAsk = DeliveryTarget::RateAsk;

constexpr std::array<std::string_view, DeliveryTarget::count> rawValues{
    "mixEngineer", "mastering", "stemMastering", "sync", "release", "trackouts", "collaborator"};
constexpr std::array<std::string_view, DeliveryTarget::count> labels{
    "mix engineer", "mastering", "stem mastering", "sync & licensing", "release", "beat trackouts",
    "collaborator or remixer"};
constexpr std::array<std::string_view, DeliveryTarget::count> shortLabels{
    "mix engineer", "mastering", "stem mastering", "sync", "release", "trackouts", "collaborator"};
constexpr std::array<std::string_view, DeliveryTarget::count> forPhrases{
    "for a mix engineer", "for mastering", "for stem mastering", "for sync & licensing", "for release",
    "as beat trackouts", "for a collaborator"};
constexpr std::array<std::string_view, DeliveryTarget::count> receiverWords{
    "Mix engineers", "Mastering engineers", "Mastering engineers", "Music libraries",
    "Distributors and streaming services", "Beat stores", "Remixers"};
constexpr std::array<std::string_view, DeliveryTarget::count> sourceTexts{
    "Abbey Road, the Recording Academy and Sound On Sound ask for one file per track from the song's start, all "
    "the same length, 24-bit at the session's rate, nothing normalised, and a rough mix. Dry or printed effects: "
    "engineers differ, and many ask for both \u2014 so either is fine here.",
    "Abbey Road, Metropolis, an independent mastering engineer and Sage Audio ask for the mix alone at the "
    "session's rate, 32-bit float or 24-bit, the limiter off, peaks around -6 to -3 dBFS, a second or two of "
    "silence at each end, and nothing normalised.",
    "Abbey Road, Sage Audio and iZotope ask for a few stereo group stems of one length, each peaking at -1 dBFS "
    "or lower, that add up to the stereo mix sent with them.",
    "The Production Music Association, Extreme Music, Epidemic Sound and the Recording Academy ask for 48 kHz "
    "24-bit stereo WAV, and four to six group stems with their effects, from 0 and as long as the mix, that add "
    "up to it. Stock sites such as Envato and Music Vine ask for 44.1 kHz 16-bit instead.",
    "Apple asks for 24-bit at the session's own rate, never upsampled, and no clipping once encoded to AAC. "
    "Spotify and SoundCloud ask for true peaks at -1 dBTP or lower, -2 when louder than -14 LUFS. No service "
    "requires a loudness; it is measured, not changed.",
    "BeatStars asks for 24-bit WAV at 44.1 or 48 kHz, with the untagged WAV and a 320 kbps MP3 of the beat.",
    "Remix stems as labels send them (the Recording Academy, Antigoon Records): from 0:00, all as long as the "
    "mix with the tails, 24-bit, the mix beside them and an MP3 to listen to."};

const std::set<FileType> waveOrAiff{FileType::wave, FileType::aiff};
const std::set<BitDepth> depth24OrFloat{BitDepth::b24, BitDepth::b32float};

const std::array<DeliveryTarget::Asks, DeliveryTarget::count>& askTable() {
    static const std::array<DeliveryTarget::Asks, DeliveryTarget::count> table{{
        // mixEngineer
        {Output::both, StemMethod::everyTrack, std::nullopt, waveOrAiff, depth24OrFloat, BitDepth::b24,
         RateAsk::sessionRate(), true, std::nullopt, std::nullopt, false, std::nullopt, false,
         std::set<Format>{Format::pcm}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false},
        // mastering
        {Output::master, std::nullopt, std::nullopt, waveOrAiff, depth24OrFloat, BitDepth::b32float,
         RateAsk::sessionRate(), true, std::nullopt, std::nullopt, false, std::nullopt, false,
         std::set<Format>{Format::pcm}, -3.0, std::nullopt, std::nullopt, 1.0, false, true},
        // stemMastering
        {Output::both, StemMethod::groups, std::nullopt, waveOrAiff, depth24OrFloat, BitDepth::b24,
         RateAsk::sessionRate(), true, true, std::nullopt, true, -1.0, true, std::set<Format>{Format::pcm}, -3.0,
         std::nullopt, std::nullopt, 1.0, false, true},
        // sync
        {Output::both, StemMethod::groups, std::nullopt, waveOrAiff, {BitDepth::b24}, BitDepth::b24,
         RateAsk::exactlyAt(48000), true, true, std::nullopt, true, std::nullopt, true,
         std::set<Format>{Format::pcm}, std::nullopt, -1.0, std::nullopt, std::nullopt, false, true},
        // release
        {Output::master, std::nullopt, std::nullopt, waveOrAiff, {BitDepth::b16, BitDepth::b24}, BitDepth::b24,
         RateAsk::inRange(44100, 192000), true, std::nullopt, std::nullopt, false, std::nullopt, false,
         std::set<Format>{Format::pcm}, std::nullopt, -1.0, -2.0, std::nullopt, true, true},
        // trackouts
        {Output::both, StemMethod::everyTrack, std::nullopt, {FileType::wave}, depth24OrFloat, BitDepth::b24,
         RateAsk::inRange(44100, 48000), true, std::nullopt, true, false, std::nullopt, false,
         std::set<Format>{Format::pcm, Format::mp3}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
         false},
        // collaborator
        {Output::both, std::nullopt, StemMethod::groups, waveOrAiff, depth24OrFloat, BitDepth::b24,
         RateAsk::sessionRate(), true, std::nullopt, true, false, std::nullopt, false,
         std::set<Format>{Format::pcm, Format::mp3}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
         false},
    }};
    return table;
}

std::string depthWord(BitDepth depth) {
    switch (depth) {
    case BitDepth::b16: return "16-bit";
    case BitDepth::b24: return "24-bit";
    case BitDepth::b32float: return "32-bit float";
    }
    return "24-bit";
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

const std::array<DeliveryTarget, DeliveryTarget::count>& DeliveryTarget::allCases() {
    return EnumCases::all<DeliveryTarget>();
}

std::string_view DeliveryTarget::rawValue() const { return rawValues[case_]; }

std::optional<DeliveryTarget> DeliveryTarget::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<DeliveryTarget>(rawValues, raw);
}

std::string_view DeliveryTarget::label() const { return labels[case_]; }
std::string_view DeliveryTarget::shortLabel() const { return shortLabels[case_]; }
std::string_view DeliveryTarget::forPhrase() const { return forPhrases[case_]; }
std::string_view DeliveryTarget::receivers() const { return receiverWords[case_]; }
std::string_view DeliveryTarget::sources() const { return sourceTexts[case_]; }

const DeliveryTarget::Asks& DeliveryTarget::asks() const { return askTable()[case_]; }

std::string DeliveryTarget::rateText(int hz) {
    if (hz % 1000 == 0) return fmt::format("{} kHz", hz / 1000);
    return fmt::format("{:.1f} kHz", hz / 1000.0);
}

std::string DeliveryTarget::fileTypesText(const std::set<FileType>& types) {
    static constexpr std::array<std::string_view, FileType::count> words{"WAV", "AIFF", "CAF"};
    std::vector<std::string> parts;
    for (const FileType type : FileType::allCases())
        if (types.contains(type)) parts.emplace_back(words[type]);
    return joined(parts, " or ");
}

std::string DeliveryTarget::bitDepthsText(const std::set<BitDepth>& depths) {
    std::vector<std::string> parts;
    for (const BitDepth depth : BitDepth::allCases())
        if (depths.contains(depth)) parts.push_back(depthWord(depth));
    return joined(parts, " or ");
}

std::set<Format> DeliveryTarget::makeableFormats(const std::set<Format>& formats, bool makesMP3) {
    if (makesMP3 || !formats.contains(Format::mp3)) return formats;
    auto made = formats;
    made.erase(Format::mp3);
    made.insert(Format::aac);
    return made;
}

std::optional<int> DeliveryTarget::Settings::mixRate() const {
    if (const auto hz = master.sampleRate.hz()) return hz;
    if (output == Output::master) return std::nullopt;
    return stems.convertToRate;
}

std::string DeliveryTarget::asksSummary(bool makesMP3) const {
    const Asks& a = asks();
    std::vector<std::string> parts;

    std::string stemPhrase = "stems";
    if (const auto method = a.method ? a.method : a.preferredMethod) {
        if (*method == StemMethod::groups)
            stemPhrase = "group stems";
        else if (*method == StemMethod::everyTrack)
            stemPhrase = "one file per track";
    }
    switch (a.output) {
    case Output::stems: parts.push_back(stemPhrase); break;
    case Output::master: parts.push_back("the mix alone"); break;
    case Output::both: parts.push_back(stemPhrase + " and the mix"); break;
    }

    std::string depth = depthWord(a.preferredDepth);
    switch (a.rate.kind) {
    case RateAsk::Kind::projectRate: depth += " at the session's rate"; break;
    case RateAsk::Kind::exactly: depth += " at " + rateText(a.rate.low); break;
    case RateAsk::Kind::between:
        if (a.rate.high <= 48000) depth += " at " + rateText(a.rate.low) + " or " + rateText(a.rate.high);
        break;
    }
    parts.push_back(std::move(depth));

    if (a.normaliseOff) parts.push_back("not normalised");
    if (a.stemsAddUp) parts.push_back("stems that add up to the mix");
    if (a.samplePeakCeiling) parts.push_back(fmt::format("peaks {:.0f} dBFS or lower", *a.samplePeakCeiling));
    if (a.truePeakCeiling) parts.push_back(fmt::format("true peak {:.0f} dBTP or lower", *a.truePeakCeiling));
    if (a.silentEnds) parts.push_back(fmt::format("{:.0f} s of silence at each end", *a.silentEnds));
    if (a.masterFormats && a.masterFormats->contains(Format::mp3))
        parts.push_back(makesMP3 ? "an mp3 beside it" : "an aac beside it \u2014 Pro Tools 2024 makes no mp3");
    return joined(parts, " \u00B7 ");
}

DeliveryTarget::Settings DeliveryTarget::preset(const Settings& current, bool makesMP3) const {
    const Asks& a = asks();
    Settings made = current;
    made.output = a.output;
    made.method = a.method ? *a.method : a.preferredMethod ? *a.preferredMethod : current.method;

    DeliverySpec& stems = made.stems;
    stems.name = "for " + std::string(label());
    if (!a.fileTypes.contains(current.stems.fileType)) stems.fileType = FileType::wave;
    stems.bitDepth = a.preferredDepth;
    if (a.normaliseOff) stems.normalize = Normalize::off;
    stems.alignToProjectLength = true;
    stems.includeAudioTail = true;
    if (const auto printed = a.effectsPrinted ? a.effectsPrinted : a.preferredEffectsPrinted)
        stems.bypassEffects = !*printed;
    stems.convertToRate =
        a.rate.kind == RateAsk::Kind::exactly ? std::optional<int>(a.rate.low) : std::optional<int>();

    MasterSpec& master = made.master;
    if (a.masterFormats) master.formats = makeableFormats(*a.masterFormats, makesMP3);
    if (master.formats.empty()) master.formats = {Format::pcm};
    if (!a.fileTypes.contains(current.master.fileType)) master.fileType = FileType::wave;
    master.bitDepth = a.preferredDepth;
    master.sampleRate = MasterSpec::SampleRate::project;
    if (a.rate.kind == RateAsk::Kind::exactly && a.output == Output::master)
        master.sampleRate = MasterSpec::SampleRate::fromRawValue(a.rate.low).value_or(MasterSpec::SampleRate::project);
    master.dither = MasterSpec::Dither::none;
    master.splitChannels = false;
    master.mode = MasterSpec::Mode::offline;
    master.includeAudioTail = true;
    if (master.formats.contains(Format::mp3)) master.mp3BitRate = 320;
    if (a.normaliseOff) master.normalize = Normalize::off;
    return made;
}

// MARK: advice

std::optional<std::string> DeliveryTarget::rateAdvice(std::optional<int> rate, std::string_view subject) const {
    const RateAsk& ask = asks().rate;
    const std::string start = fmt::format("{} ask for {} at ", receivers(), subject);
    switch (ask.kind) {
    case RateAsk::Kind::exactly:
        // The session's rate is not known here, so it never counts as a match.
        if (rate && *rate == ask.low) return std::nullopt;
        return start + rateText(ask.low) + ".";
    case RateAsk::Kind::between:
        if (!rate || (ask.low <= *rate && *rate <= ask.high)) return std::nullopt;
        return start + rateText(ask.low) + " to " + rateText(ask.high) + ".";
    case RateAsk::Kind::projectRate:
        if (!rate) return std::nullopt;
        return start + "the session's own rate, not converted to " + rateText(*rate) + ".";
    }
    return std::nullopt;
}

std::vector<std::string> DeliveryTarget::advice(const Settings& current, bool makesMP3) const {
    const Asks& a = asks();
    const std::string who(receivers());
    std::vector<std::string> said;
    auto say = [&](std::string_view rest) { said.push_back(who + std::string(rest)); };

    if (current.output != a.output) {
        switch (a.output) {
        case Output::stems: say(" ask for the stems only."); break;
        case Output::master: say(" ask for the mix alone."); break;
        case Output::both: say(" ask for the stems and the mix."); break;
        }
    }

    const DeliverySpec& stems = current.stems;
    if (current.output != Output::master) {
        if (a.method && *a.method != current.method)
            say(*a.method == StemMethod::groups ? " ask for group stems." : " ask for one file per track.");
        if (!a.fileTypes.contains(stems.fileType)) say(" ask for " + fileTypesText(a.fileTypes) + " stems.");
        if (!a.bitDepths.contains(stems.bitDepth)) say(" ask for " + bitDepthsText(a.bitDepths) + " stems.");
        if (a.normaliseOff && stems.normalize != Normalize::off) say(" ask for stems that are not normalised.");
        const bool mixFollowsStems =
            current.output == Output::both && current.master.sampleRate == MasterSpec::SampleRate::project;
        if (auto sentence = rateAdvice(stems.convertToRate, mixFollowsStems ? "the stems and the mix" : "stems"))
            said.push_back(std::move(*sentence));
        if (a.effectsPrinted && *a.effectsPrinted == stems.bypassEffects)
            say(*a.effectsPrinted ? " ask for the effects printed on the stems." : " ask for dry stems.");
        if (!stems.alignToProjectLength) say(" ask for every stem as long as the mix.");
    }
    if (current.output == Output::stems) return said;

    const MasterSpec& master = current.master;
    if (a.masterFormats) {
        const auto wanted = makeableFormats(*a.masterFormats, makesMP3);
        if (!std::includes(master.formats.begin(), master.formats.end(), wanted.begin(), wanted.end())) {
            std::vector<std::string> names;
            for (const Format format : wanted)
                names.emplace_back(format == Format::pcm ? "WAV or AIFF" : format == Format::mp3 ? "MP3" : "AAC");
            std::sort(names.begin(), names.end());
            say(" ask for the mix as " + joined(names, " and ") + ".");
        }
    }
    if (master.formats.contains(Format::pcm)) {
        if (!a.fileTypes.contains(master.fileType)) say(" ask for a " + fileTypesText(a.fileTypes) + " mix.");
        if (!a.bitDepths.contains(master.bitDepth)) say(" ask for a " + bitDepthsText(a.bitDepths) + " mix.");
    }
    const bool rateSpokenFor =
        current.output == Output::both && master.sampleRate == MasterSpec::SampleRate::project;
    if (!rateSpokenFor)
        if (auto sentence = rateAdvice(master.sampleRate.hz(), "the mix")) said.push_back(std::move(*sentence));
    if (a.normaliseOff && master.normalize != Normalize::off) say(" ask for a mix that is not normalised.");
    return said;
}

}  // namespace tavrel

void nlohmann::adl_serializer<tavrel::DeliveryTarget>::to_json(json& j, tavrel::DeliveryTarget target) {
    j = std::string(target.rawValue());
}

tavrel::DeliveryTarget nlohmann::adl_serializer<tavrel::DeliveryTarget>::from_json(const json& j) {
    const auto* text = j.get_ptr<const std::string*>();
    const auto decoded = text ? tavrel::DeliveryTarget::fromRawValue(*text) : std::nullopt;
    if (!decoded) throw json::type_error::create(302, "not a delivery target: " + tavrel::Json::dump(j), &j);
    return *decoded;
}
