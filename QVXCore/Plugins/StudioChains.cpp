#include "QVXCore/Plugins/StudioChains.h"

#include "QVXCore/Support/Files.h"

#include <algorithm>
#include <array>

namespace tavrel {

namespace fs = std::filesystem;
using ChannelStripFile::Kind;
using ChannelStripFile::Plugin;
using ChannelStripFile::Slot;

std::vector<ChainSlot> StudioChain::chainSlots() const {
    std::vector<ChainSlot> out;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto found = choices.find(static_cast<int>(i));
        out.push_back({slots[i], found == choices.end() ? std::vector<PluginChoice>{} : found->second});
    }
    return out;
}

fs::path StudioChain::fileURL(Kind kind, const fs::path& root) const {
    return root / StudioChains::kindFolder(kind) / StudioChains::folder / (name + ".cst");
}

LogicPreset StudioChain::preset(Kind kind, const fs::path& root) const {
    return LogicPreset(fileURL(kind, root), name, LogicPreset::Kind::channelStrip, StudioChains::target(kind),
                       {std::string(StudioChains::folder)}, true);
}

std::expected<fs::path, std::string> StudioChain::write(Kind kind, const fs::path& root,
                                                        const ChannelStripFile::Templates& templates) const {
    const auto target = fileURL(kind, root);
    const auto bytes = ChannelStripFile::build(slots, kind, name + ".cst", StudioChains::folder, templates.frames,
                                               templates.slots);
    if (!bytes) return std::unexpected(bytes.error().description());
    if (auto written = Files::writeAtomically(target, *bytes); !written) return std::unexpected(written.error());
    return target;
}

std::expected<std::vector<fs::path>, std::string> StudioChain::writeAll(
    const fs::path& root, const ChannelStripFile::Templates& templates) const {
    std::vector<fs::path> out;
    for (Kind kind : kinds) {
        auto written = write(kind, root, templates);
        if (!written) return std::unexpected(written.error());
        out.push_back(*written);
    }
    return out;
}

namespace StudioChains {

std::string_view kindFolder(Kind kind) {
    switch (kind) {
    case Kind::audioTrack: return "Track";
    case Kind::aux: return "Bus";
    case Kind::master: return "Master";
    case Kind::output: return "Output";
    }
    return "Track";
}

LogicPreset::Target target(Kind kind) {
    switch (kind) {
    case Kind::audioTrack: return LogicPreset::Target::track;
    case Kind::aux: return LogicPreset::Target::bus;
    case Kind::master: return LogicPreset::Target::master;
    case Kind::output: return LogicPreset::Target::output;
    }
    return LogicPreset::Target::track;
}

Slot eqSlot(std::optional<LowCut> lowCut, std::optional<Band> lowShelf, const std::vector<Band>& bands,
            std::optional<Band> highShelf) {
    Slot slot{Plugin::channelEQ, {}};
    for (int index : {0, 4, 8, 12, 16, 20, 24, 28, 32, 41}) slot.values[index] = 0;
    const auto band = [&](int base, const Band& b) {
        slot.values[base] = 1;
        slot.values[base + 1] = b.frequency;
        slot.values[base + 2] = b.gain;
        slot.values[base + 3] = b.q;
    };
    if (lowCut) {
        slot.values[0] = 1;
        slot.values[1] = lowCut->frequency;
        slot.values[2] = lowCut->slope;
        slot.values[3] = 0.71f;
    }
    if (lowShelf) band(4, *lowShelf);
    for (std::size_t i = 0; i < bands.size() && i < 4; ++i) band(8 + 4 * static_cast<int>(i), bands[i]);
    if (highShelf) band(24, *highShelf);
    return slot;
}

Slot compressorSlot(int circuit, bool autoRelease, float threshold, float ratio, float attack, float release,
                    float makeUp) {
    static constexpr std::array<float, 7> codes{0, 1, 2, 4, 5, 6, 8};
    const float code = codes[static_cast<std::size_t>(std::clamp(circuit, 0, 6))];
    return {Plugin::compressor,
            {{0, threshold}, {1, ratio}, {2, attack}, {3, release}, {4, makeUp}, {5, 0.7f}, {7, 0}, {8, 0},
             {9, code}, {12, 0}, {13, autoRelease ? 1.0f : 0.0f}, {24, 100}}};
}

namespace {

Slot deEsser(float frequency) {
    return {Plugin::deEsser, {{0, -6}, {1, 50}, {2, frequency}, {3, frequency}, {5, 0}}};
}

std::vector<StudioChain> recipes() {
    std::vector<StudioChain> out;
    out.push_back({
        .name = "Ballad Lead - Notch & De-ess",
        .use = "lead vocal, exposed ballad",
        .after = "The lead vocal of a slow piano ballad",
        .award = "A number-one single",
        .source = "A magazine's mix walkthrough",
        .url = "",
        .exact = {"everything below 100 Hz removed", "notches at 537, 2973 and 10899 Hz, maximum Q",
                  "de-essers at 4185, 7413 and 7712 Hz"},
        .ours = {"24 dB/oct low cut", "notch depth \u22129 dB (not printed) at Channel EQ's maximum Q, 100",
                 "de-esser strength \u22126 dB"},
        .slots = {eqSlot(LowCut{100, 4}, std::nullopt, {{537, -9, 100}, {2973, -9, 100}, {10899, -9, 100}},
                         std::nullopt),
                  deEsser(4185), deEsser(7413), deEsser(7712)},
        .kinds = {Kind::audioTrack, Kind::aux},
        .afterLoading = std::nullopt,
        .choices = {},
    });
    out.push_back({
        .name = "Soul Lead - Notched Chorus",
        .use = "lead vocal, big chorus",
        .after = "The lead vocal of a soul-pop chorus",
        .award = "A record of the year",
        .source = "A magazine's mix walkthrough",
        .url = "",
        .exact = {"notches 930 Hz \u221218 dB, 1634 Hz \u221218 dB, 3175 Hz \u221212.1 dB, very narrow",
                  "de-essers at 5449 and 11004 Hz", "Pultec lift around 100 Hz and 12 kHz",
                  "a fast 1176 into a slow Tube-Tech CL1B"},
        .ours = {"notch Q 12", "Pultec lifts as +2 dB shelves", "Vintage FET: 4:1, 0.8 ms, 60 ms",
                 "Vintage Opto: 3:1, 25 ms, 400 ms", "thresholds and make-up"},
        .slots = {eqSlot(std::nullopt, Band{100, 2, 0.7f}, {{930, -18, 12}, {1634, -18, 12}, {3175, -12.1f, 12}},
                         Band{12000, 2, 0.7f}),
                  deEsser(5449), deEsser(11004), compressorSlot(4, false, -18, 4, 0.8f, 60, 3),
                  compressorSlot(5, false, -16, 3, 25, 400, 2)},
        .kinds = {Kind::audioTrack, Kind::aux},
        .afterLoading = std::nullopt,
        .choices = {},
    });
    out.push_back({
        .name = "Dark Pop Lead - Close & Dry",
        .use = "lead vocal, intimate and dry",
        .after = "The whispered lead vocal of a dark pop album",
        .award = "An album of the year",
        .source = "A magazine's mix walkthrough",
        .url = "",
        .exact = {"order: low cut, vari-mu compressor, de-esser, mid cuts, level rider", "de-esser at 6557 Hz",
                  "mid cuts between 200 Hz and 2 kHz", "about 1.5 dB of riding", "no effects"},
        .ours = {"low cut 80 Hz", "Vintage Opto standing in for the vari-mu compressor: 2.5:1, 15 ms, 300 ms",
                 "cuts \u22122 dB at 300 Hz, \u22121.5 dB at 800 Hz, \u22121 dB at 1.6 kHz",
                 "Platinum 1.5:1, slow, for the rider"},
        .slots = {eqSlot(LowCut{80, 2}, std::nullopt, {}, std::nullopt),
                  compressorSlot(5, false, -18, 2.5f, 15, 300, 2), deEsser(6557),
                  eqSlot(std::nullopt, std::nullopt, {{300, -2, 1.2f}, {800, -1.5f, 1.4f}, {1600, -1, 1.4f}},
                         std::nullopt),
                  compressorSlot(0, false, -24, 1.5f, 50, 500, 1)},
        .kinds = {Kind::audioTrack, Kind::aux},
        .afterLoading = std::nullopt,
        .choices = {},
    });
    out.push_back({
        .name = "Mix Bus - Dark Pop Glue",
        .use = "stereo out or a mix bus",
        .after = "The mix bus of a dark pop album",
        .award = "An album of the year",
        .source = "A magazine's mix walkthrough",
        .url = "",
        .exact = {"bus compressor at 4:1, stereo linked, bass cut in its side chain",
                  "tape (ATR-102, 30 ips) then a limiter on an aggressive setting"},
        .ours = {"Vintage VCA for the Dangerous compressor: 10 ms, auto release, \u221210 dB threshold",
                 "the side-chain bass cut is not set yet", "no tape: Logic has no stock tape at 30 ips",
                 "Adaptive Limiter +2 dB into \u22121 dB"},
        .slots = {compressorSlot(3, true, -10, 4, 10, 100, 1), {Plugin::adaptiveLimiter, {{1, 2}, {2, -1}}}},
        .kinds = {Kind::output, Kind::aux},
        .afterLoading = "For the bass cut: Compressor \u203A Side Chain \u203A Filter, high pass around 100 Hz.",
        .choices = {},
    });
    out.push_back({
        .name = "Sub Bass - Kick Duck",
        .use = "sub or 808 bus, ducked by the kick",
        .after = "The sub bass of a trap single",
        .award = "A platinum single",
        .source = "A magazine's mix walkthrough",
        .url = "",
        .exact = {"EQ boost at 800 Hz, cut at 400 Hz", "compressor 6:1, fast attack, slow release",
                  "then 20:1, fast attack, medium release, keyed from the kick"},
        .ours = {"+3 / \u22123 dB, Q 1", "Vintage VCA 1 ms / 600 ms", "Platinum 0.5 ms / 120 ms", "thresholds"},
        .slots = {eqSlot(std::nullopt, std::nullopt, {{800, 3, 1}, {400, -3, 1}}, std::nullopt),
                  compressorSlot(3, false, -18, 6, 1, 600, 2), compressorSlot(0, false, -20, 20, 0.5f, 120, 0)},
        .kinds = {Kind::aux, Kind::audioTrack},
        .afterLoading = "Set the second Compressor's Side Chain to the kick.",
        .choices = {},
    });
    out.push_back({
        .name = "Drum Bus - 60 Hz Lift",
        .use = "drum bus",
        .after = "The drum bus of a rock record",
        .award = "A gold album",
        .source = "A magazine's mix walkthrough",
        .url = "",
        .exact = {"Pultec boost at 60 Hz, about +2 dB, with attenuate"},
        .ours = {"the Pultec as a +2 dB shelf at 60 Hz and \u22121 dB at 200 Hz for its attenuate dip",
                 "no console clipping: Logic has no stock console model in this format"},
        .slots = {eqSlot(std::nullopt, Band{60, 2, 0.7f}, {{200, -1, 0.8f}}, std::nullopt)},
        .kinds = {Kind::aux, Kind::audioTrack},
        .afterLoading = std::nullopt,
        .choices = {},
    });
    return out;
}

}  // namespace

const std::vector<StudioChain>& all() {
    static const std::vector<StudioChain> chains = recipes();
    return chains;
}

const std::vector<StudioChain>& listed() {
    static const std::vector<StudioChain> none;
    return none;
}

}  // namespace StudioChains
}  // namespace tavrel
