#include "QVXCore/Plugins/PluginCatalog.h"

#include "QVXCore/Support/Text.h"

namespace tavrel {

namespace LogicStock {

const std::vector<Row>& effects() {
    static const std::vector<Row> rows{
        {"Amps and Pedals", {"Amp Designer", "Bass Amp Designer", "Pedalboard"}},
        {"Delay", {"Delay Designer", "Echo", "Sample Delay", "Stereo Delay", "Tape Delay"}},
        {"Distortion",
         {"Bitcrusher", "ChromaGlow", "Clip Distortion", "Distortion", "Distortion II", "Overdrive", "Phase Distortion"}},
        {"Dynamics",
         {"Adaptive Limiter", "Compressor", "DeEsser 2", "Enveloper", "Expander", "Limiter", "Multipressor",
          "Noise Gate"}},
        {"EQ",
         {"Channel EQ", "Linear Phase EQ", "Match EQ", "Single Band EQ", "Vintage Console EQ", "Vintage Graphic EQ",
          "Vintage Tube EQ"}},
        {"Filter", {"AutoFilter", "EVOC 20 Filterbank", "EVOC 20 TrackOscillator", "Fuzz-Wah", "Spectral Gate"}},
        {"Imaging", {"Binaural Post-Processing", "Direction Mixer", "Stereo Spread"}},
        {"Metering", {"BPM Counter", "Correlation Meter", "Level Meter", "Loudness Meter", "MultiMeter", "Tuner"}},
        {"Modulation",
         {"Chorus", "Ensemble", "Flanger", "Microphaser", "Modulation Delay", "Phaser", "Ringshifter",
          "Rotor Cabinet", "Scanner Vibrato", "Spreader", "Tremolo"}},
        {"Multi Effects", {"Beat Breaker", "Phat FX", "Remix FX", "Step FX"}},
        {"Pitch", {"Pitch Correction", "Pitch Shifter", "Vocal Transformer"}},
        {"Reverb", {"ChromaVerb", "EnVerb", "SilverVerb", "Space Designer"}},
        {"Specialized", {"Denoiser", "Exciter", "Grooveshifter", "SubBass"}},
        {"Utility", {"Gain", "I/O", "Test Oscillator"}},
    };
    return rows;
}

const std::vector<Row>& instruments() {
    static const std::vector<Row> rows{
        {"Synths",
         {"Alchemy", "ES1", "ES2", "ES E", "ES M", "ES P", "EFM1", "EVOC 20 PolySynth", "Retro Synth", "Sculpture"}},
        {"Drums", {"Drum Kit Designer", "Drum Machine Designer", "Drum Synth"}},
        {"Samplers", {"Sampler", "Quick Sampler"}},
        {"Keys", {"Studio Piano", "Vintage B3", "Vintage Clav", "Vintage Electric Piano", "Vintage Mellotron"}},
        {"Bass", {"Studio Bass"}},
        {"Orchestral", {"Studio Horns", "Studio Strings"}},
    };
    return rows;
}

const std::vector<std::string_view>& midiEffects() {
    static const std::vector<std::string_view> names{"Arpeggiator", "Chord Trigger", "Modifier",
                                                     "Modulator",   "Note Repeater", "Randomizer",
                                                     "Scripter",    "Transposer",    "Velocity Processor"};
    return names;
}

std::vector<CatalogPlugin> plugins() {
    std::vector<CatalogPlugin> records;
    const auto add = [&](const std::vector<Row>& rows, CatalogPlugin::Kind kind) {
        for (const auto& row : rows)
            for (const auto name : row.plugins)
                records.emplace_back(std::string(name), "Logic", kind, std::set{CatalogPlugin::Format::logic},
                                     std::vector{std::string(row.category)});
    };
    add(effects(), CatalogPlugin::Kind::effect);
    add(instruments(), CatalogPlugin::Kind::instrument);
    for (const auto name : midiEffects())
        records.emplace_back(std::string(name), "Logic", CatalogPlugin::Kind::midiEffect,
                             std::set{CatalogPlugin::Format::logic});
    return records;
}

}  // namespace LogicStock

namespace PluginCatalog {

const std::vector<KeywordRow>& effectKeywords() {
    static const std::vector<KeywordRow> rows{
        {"Pitch", {"tune", "tuner", "pitch", "melodyne", "alterboy", "harmon", "octave", "vocalsynth", "throat"}},
        {"Metering",
         {"meter", "analy", "scope", "loudness", "insight", "spectrum", "tonal balance", "metric"}},
        {"Specialized",
         {"de-ess", "deess", "esser", "denois", "de-noise", "noise", "declick", "de-click", "dereverb", "breath",
          "rx ", "restor", "exciter", "enhanc", "pro-ds"}},
        {"Dynamics",
         {"compress", "comp",  "limit", "clip", "maxim", "gate", "expander", "transient", "dynamic", "leveler",
          "la-2a",    "la-3a", "1176",  "-76",  "2500",  "fairchild", "vari-mu", "variMu", "bus", "ssl g",
          "glue",     "punch", "smack", "pressor", "squeez", "l1", "l2", "l3", "c1", "c4",
          "c6",       "mv2",   "rcomp", "rvox", "oxford dynamics", "pro-c", "pro-l", "pro-g", "pro-mb"}},
        {"EQ",
         {"eq", "equal", "pultec", "q10", "api-5", "550", "560", "filterbank", "tilt", "bax", "maag", "pro-q",
          "passive"}},
        {"Reverb",
         {"reverb", "verb", "plate", "hall", "room", "chamber", "space", "spring", "lexicon", "h-reverb",
          "abbey road chambers", "valhalla", "pro-r"}},
        {"Delay", {"delay", "echo", "tape delay", "h-delay", "supertap", "timeless", "repeat"}},
        {"Amps and Pedals", {"amp", "cab", "guitar", "bass rig", "pedal", "archetype", "fuzz", "stomp", "rig"}},
        // "kramer": the engineer whose name a series of tape and console models carries.
        {"Distortion",
         {"satur", "distort", "drive", "decapitator", "crush", "bitcrush", "tape", "tube", "heat", "warm", "lofi",
          "lo-fi", "grit", "saturn", "trash", "radiator", "kramer", "j37", "preamp", "pre-amp", "console"}},
        {"Modulation",
         {"chorus", "flang", "phase", "tremolo", "vibrato", "rotary", "leslie", "ensemble", "doubler", "shimmer",
          "mod"}},
        {"Imaging",
         {"stereo", "imager", "width", "wider", "spread", "pan", "binaural", "mid/side", "m/s", "s1 ", "microshift"}},
        {"Filter", {"filter", "wah", "sweep", "volcano", "autofilter"}},
        {"Multi Effects", {"multi", "fx rack", "effectrack", "fx", "effect", "beat", "glitch", "stutter"}},
        {"Utility", {"gain", "utility", "trim", "i/o", "test", "tone generator", "sidechain", "polarity"}},
    };
    return rows;
}

const std::vector<KeywordRow>& instrumentKeywords() {
    static const std::vector<KeywordRow> rows{
        {"Drums", {"drum", "beat", "kit", "perc", "808", "groove"}},
        {"Keys",
         {"piano", "keys", "rhodes", "wurli", "clav", "organ", "b-3", "b3", "grand", "electric", "mellotron", "cmi"}},
        {"Samplers", {"kontakt", "sampler", "sample", "player", "splice", "aria", "sfz", "rompler", "bridge"}},
        {"Orchestral", {"string", "orchestr", "choir", "brass", "horn", "symphon", "cinematic"}},
        {"Bass", {"bass"}},
        {"Synths",
         {"synth", "serum", "vital", "massive", "omnisphere", "nexus", "sylenth", "pigments", "prophet", "moog",
          "juno", "jup", "dx7", "cs-80", "mini", "analog", "poly", "wave", "arp", "osc", "ba-1", "twin", "one"}},
    };
    return rows;
}

namespace {

bool asciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool asciiDigit(char c) { return c >= '0' && c <= '9'; }

// Short keywords stand alone: nothing alphanumeric before, no letter after.
bool wordMatch(std::string_view haystack, std::string_view keyword) {
    for (std::size_t at = haystack.find(keyword); at != std::string_view::npos; at = haystack.find(keyword, at + 1)) {
        const bool clearBefore = at == 0 || !(asciiLetter(haystack[at - 1]) || asciiDigit(haystack[at - 1]));
        const std::size_t after = at + keyword.size();
        const bool clearAfter = after >= haystack.size() || !asciiLetter(haystack[after]);
        if (clearBefore && clearAfter) return true;
    }
    return false;
}

bool matches(std::string_view haystack, const std::string& keyword) {
    const bool plain = std::all_of(keyword.begin(), keyword.end(), [](char c) {
        return asciiLetter(c) || asciiDigit(c) || static_cast<unsigned char>(c) >= 0x80;
    });
    const bool whole = plain && (Text::characterCount(keyword) <= 3 || keyword == "comp");
    return whole ? wordMatch(haystack, keyword) : haystack.find(keyword) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> guessCategory(std::string_view name, CatalogPlugin::Kind kind) {
    if (kind != CatalogPlugin::Kind::effect && kind != CatalogPlugin::Kind::instrument) return std::nullopt;
    const auto& table = kind == CatalogPlugin::Kind::instrument ? instrumentKeywords() : effectKeywords();
    const std::string haystack = " " + Text::lowercased(name) + " ";
    for (const auto& row : table)
        for (const auto keyword : row.keywords)
            if (matches(haystack, Text::lowercased(keyword))) return std::string(row.category);
    return std::nullopt;
}

bool looksLikeInstrument(std::string_view name) {
    static constexpr std::array<std::string_view, 22> words{
        "synth", "piano",   "kontakt", "sampler", "keys",   "organ",   "drums",     "serum",
        "vital", "omnisphere", "nexus", "analog lab", "strings", "choir", "player", "mellotron",
        "prophet", "juno",  "dx7",     "cs-80",   "minimoog", "clavinet"};
    const std::string lower = Text::lowercased(name);
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

}  // namespace PluginCatalog
}  // namespace tavrel
