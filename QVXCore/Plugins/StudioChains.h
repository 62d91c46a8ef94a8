#pragma once

#include "QVXCore/Plugins/ChainPlan.h"
#include "QVXCore/Plugins/LogicPreset.h"
#include "QVXCore/Strips/ChannelStripFile.h"

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A ready-made chain of Logic's own plug-ins after a published account of a mix.
struct StudioChain {
    std::string name;  // also the channel-strip file's name
    std::string use;
    std::string after;
    std::string award;
    std::string source;
    std::string url;
    std::vector<std::string> exact;  // what the account states
    std::vector<std::string> ours;   // what the recipe sets in its own way
    std::vector<ChannelStripFile::Slot> slots;
    std::vector<ChannelStripFile::Kind> kinds;  // the main one first
    std::optional<std::string> afterLoading;
    std::map<int, std::vector<PluginChoice>> choices;

    std::vector<ChainSlot> chainSlots() const;
    // root/<kind folder>/Tavrel/<name>.cst
    std::filesystem::path fileURL(ChannelStripFile::Kind kind, const std::filesystem::path& root) const;
    // The index entry of the file `write` makes, to load it by name.
    LogicPreset preset(ChannelStripFile::Kind kind, const std::filesystem::path& root) const;
    // Replaces an earlier file of the same name atomically. Gives the file, or the failure's sentence.
    std::expected<std::filesystem::path, std::string> write(ChannelStripFile::Kind kind,
                                                            const std::filesystem::path& root,
                                                            const ChannelStripFile::Templates& templates) const;
    std::expected<std::vector<std::filesystem::path>, std::string> writeAll(
        const std::filesystem::path& root, const ChannelStripFile::Templates& templates) const;

    bool operator==(const StudioChain&) const = default;
};

namespace StudioChains {

inline constexpr std::string_view folder = "Tavrel";

const std::vector<StudioChain>& all();
// What the presets page lists: none.
const std::vector<StudioChain>& listed();
std::string_view kindFolder(ChannelStripFile::Kind kind);
// audioTrack → track, aux → bus, master → master, output → output.
LogicPreset::Target target(ChannelStripFile::Kind kind);

struct Band {
    float frequency, gain, q;
};
struct LowCut {
    float frequency, slope;
};
ChannelStripFile::Slot eqSlot(std::optional<LowCut> lowCut, std::optional<Band> lowShelf,
                              const std::vector<Band>& bands, std::optional<Band> highShelf);
// Circuits 0 to 6 are stored as 0, 1, 2, 4, 5, 6 and 8.
ChannelStripFile::Slot compressorSlot(int circuit, bool autoRelease, float threshold, float ratio, float attack,
                                      float release, float makeUp);

}  // namespace StudioChains
}  // namespace tavrel
