#include "QVXCore/Plugins/ProToolsPresets.h"

#include "QVXCore/Plugins/PresetFiles.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"

#include <algorithm>

namespace tavrel::ProToolsPresets {

namespace fs = std::filesystem;

const fs::path& userFolder() {
    // Made once: later changes of the home folder do not move it.
    static const fs::path folder = Places::inHome("Documents/Pro Tools/Plug-In Settings");
    return folder;
}

std::optional<Preset> settingsFile(std::string_view state, std::string_view manufacturer, std::string_view product,
                                   std::string_view label, std::string_view type) {
    if (manufacturer.size() != 4 || product.size() != 4 || type.size() != 4) return std::nullopt;
    std::string header;
    header += std::string(4, '\xFF');
    header.append(manufacturer).append(product).append(type).append("elck");
    std::string name = "Complete Controls State";
    name.resize(24, '\0');
    header += name;
    header += std::string(8, '\0');
    header += std::string(4, '\x01');
    header += std::string("\x00\x00\x02\x02", 4);
    std::string file = std::string("\x00\x00\x00", 3) + static_cast<char>(header.size()) + header;
    file += std::string(4, '\0');
    file.append(manufacturer).append(product).append(type).append("juce");
    file += std::string(32, '\0');
    file.append(state);
    return Preset{std::string(label), std::string(manufacturer), std::string(product), std::move(file)};
}

std::vector<Preset> presets(std::string_view bytes) {
    std::vector<Preset> out;
    for (const auto& state : AUPresets::states(bytes))
        if (auto found = preset(state)) out.push_back(std::move(*found));
    return out;
}

std::optional<Preset> preset(const AUPresets::State& state) {
    const Plist::Value* stored = state.classInfo.find("jucePluginState");
    const auto* data = stored ? std::get_if<Plist::Value::Data>(&stored->storage()) : nullptr;
    if (!data) return std::nullopt;
    const auto name = state.name();
    const std::string label = name && *name != "Untitled" ? *name : state.subtype;
    return settingsFile(data->bytes, state.manufacturer, state.subtype, label, "jcaa");
}

std::optional<fs::path> existingFolder(const Preset& preset, const fs::path& root) {
    if (preset.manufacturer.size() != 4 || preset.product.size() != 4) return std::nullopt;
    const std::string wanted = preset.manufacturer + preset.product;
    std::error_code error;
    fs::directory_iterator entries(root, error);
    if (error) return std::nullopt;
    for (const auto& entry : entries) {
        std::error_code inner;
        for (fs::directory_iterator items(entry.path(), inner); !inner && items != fs::directory_iterator();
             items.increment(inner)) {
            if (items->path().extension() != ".tfx") continue;
            const auto bytes = Files::read(items->path());
            if (bytes && bytes->size() >= 16 && bytes->compare(8, 8, wanted) == 0) return entry.path();
        }
    }
    return std::nullopt;
}

std::expected<std::vector<Written>, std::error_code> write(const std::vector<Preset>& presets, std::string_view name,
                                                           const fs::path& root) {
    std::vector<Written> written;
    const std::string stem = PresetFiles::component(name);
    for (const auto& preset : presets) {
        const fs::path folder = existingFolder(preset, root).value_or(root / PresetFiles::component(preset.plugin));
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) return std::unexpected(error);
        auto placed = PresetFiles::writeNew(folder, stem, ".tfx", preset.file);
        if (!placed) return std::unexpected(placed.error());
        written.push_back({preset.plugin, *placed});
    }
    return written;
}

}  // namespace tavrel::ProToolsPresets
