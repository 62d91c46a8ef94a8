#include "QVXCore/Naming/ClassifierRules.h"

#include "QVXCore/Support/Text.h"

namespace tavrel::TrackClassifier {

namespace {

using R = TrackRole;

std::vector<Rule> makeRules() {
    auto rule = [](R::Case role, double weight, std::optional<std::string> subrole,
                   std::initializer_list<const char*> keywords) {
        Rule made{{}, role, weight, std::move(subrole)};
        for (const char* word : keywords) made.keywords.insert(word);
        return made;
    };
    const std::optional<std::string> none;
    return {
        rule(R::kick, 0.92, none, {"kick", "kik", "bd", "bassdrum"}),
        rule(R::snare, 0.92, none, {"snare", "snr", "sd"}),
        rule(R::clap, 0.92, none, {"clap", "claps", "cp"}),
        rule(R::openHat, 0.92, none, {"openhat", "ohat", "oh"}),
        rule(R::hat, 0.88, "closed", {"closedhat", "chat", "ch"}),
        rule(R::hat, 0.90, none, {"hat", "hats", "hihat", "hh", "hhat"}),
        rule(R::percussion, 0.92, none,
             {"perc", "prc", "percussion", "shaker", "tamb", "tambourine", "rim", "conga", "bongo",
              "cowbell", "triangle", "woodblock"}),
        rule(R::percussion, 0.85, none, {"ride", "crash", "cymbal", "hihats"}),
        rule(R::drums, 0.78, none, {"drums", "drum", "drm", "break", "beat", "groove", "top", "tops"}),
        rule(R::drums, 0.72, "fill", {"fill", "roll"}),
        rule(R::drums, 0.86, "mic", {"room", "rooms", "overhead", "overheads", "ohs", "kit"}),
        rule(R::bass808, 0.95, none, {"808"}),
        rule(R::subBass, 0.88, none, {"sub", "subbass"}),
        rule(R::bass, 0.92, none, {"bass", "bassline", "bs", "bss"}),
        rule(R::bass, 0.90, "reese", {"reese"}),
        rule(R::lead, 0.92, none, {"lead"}),
        rule(R::pad, 0.92, none, {"pad", "pads", "atmos", "atmosphere"}),
        rule(R::keys, 0.92, none,
             {"keys", "key", "piano", "rhodes", "wurli", "wurlitzer", "epiano", "organ", "clav"}),
        rule(R::guitar, 0.92, none,
             {"guitar", "guitars", "gtr", "gtrs", "gta", "gtas", "egtr", "agtr", "egta", "agta", "gitar",
              "guitr", "guitatr", "acoustic", "electricguitar"}),
        rule(R::guitar, 0.78, none, {"chug", "chugs", "riff", "riffs", "strum", "strums"}),
        rule(R::guitar, 0.60, none, {"amp", "amps"}),
        rule(R::pluck, 0.92, none, {"pluck", "plucks"}),
        rule(R::arp, 0.92, none, {"arp", "arps", "arpeggio"}),
        rule(R::strings, 0.92, none, {"strings", "violin", "cello", "viola", "orchestra"}),
        rule(R::brass, 0.92, none, {"brass", "horn", "horns", "trumpet", "sax", "saxophone", "trombone"}),
        rule(R::bell, 0.92, none, {"bell", "bells", "chime", "chimes", "glock", "celesta"}),
        rule(R::synth, 0.80, none, {"synth", "saw", "square", "poly", "mono"}),
        rule(R::synth, 0.75, "melodic", {"flute", "marimba", "kalimba", "harp"}),
        rule(R::synth, 0.60, "melodic", {"mel", "melody", "countermelody"}),
        rule(R::vocalChop, 0.90, none, {"chop", "chops", "vocalchop"}),
        rule(R::vocalBacking, 0.92, none,
             {"bgv", "backing", "harmony", "harmonies", "harm", "stack", "stacks", "adlib", "adlibs",
              "doubles", "ooh", "oohs", "ahh", "ahhs"}),
        rule(R::vocalLead, 0.88, none,
             {"vocal", "vocals", "vox", "voice", "verse", "chorus", "hook", "rap", "sing", "acapella"}),
        rule(R::fx, 0.85, none,
             {"fx", "sfx", "riser", "downlifter", "uplifter", "sweep", "whoosh", "impact", "boom", "reverse",
              "noise", "transition", "foley", "texture", "ambience"}),
        rule(R::fx, 0.60, none, {"amb", "ambient"}),
        rule(R::fx, 0.84, "return", {"verb", "reverb", "rvb", "delay", "dly", "echo", "plate"}),
        rule(R::bus, 0.85, none, {"bus", "aux", "send", "return", "submix", "master", "mixbus"}),
        rule(R::folder, 0.85, none, {"folder", "stack", "summing"}),
    };
}

const Text::Regex& defaultNamePattern() {
    static const Text::Regex pattern(
        "^(audio|inst|instrument|track|bus|aux|output|software instrument|midi)\\s*\\d*$",
        /*caseInsensitive=*/true);
    return pattern;
}

const Text::Regex& takeNumberPattern() {
    static const Text::Regex pattern("[_ ]\\d+#\\d+$|#\\d+$");
    return pattern;
}

}  // namespace

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = makeRules();
    return table;
}

const std::unordered_set<std::string>& vocabulary() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> made{"open", "closed"};
        for (const Rule& rule : rules()) made.insert(rule.keywords.begin(), rule.keywords.end());
        return made;
    }();
    return words;
}

bool isDefaultName(std::string_view name) {
    return defaultNamePattern().fullMatch(Text::nfc(name));
}

bool hasTakeNumber(std::string_view name) {
    return takeNumberPattern().search(Text::nfc(name)).has_value();
}

bool hasNonLetter(std::string_view text) {
    for (unsigned char byte : text) {
        if (!((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'))) return true;
    }
    return false;
}

}  // namespace tavrel::TrackClassifier
