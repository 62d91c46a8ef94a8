#include "QVXCore/Plugins/WavesPresets.h"

#include "Platform/System/FileWriting.h"

#include "QVXCore/Plugins/PresetFiles.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <utility>

namespace tavrel::WavesPresets {

namespace fs = std::filesystem;

namespace {

// The element from `open` through the first `close` after it.
std::optional<std::string_view> element(std::string_view text, std::string_view open, std::string_view close,
                                        std::size_t from = 0) {
    const auto start = text.find(open, from);
    if (start == std::string_view::npos) return std::nullopt;
    const auto end = text.find(close, start + open.size());
    if (end == std::string_view::npos) return std::nullopt;
    return text.substr(start, end + close.size() - start);
}

std::optional<std::string> innerText(std::string_view text, std::string_view tag) {
    const std::string open = fmt::format("<{}>", tag), close = fmt::format("</{}>", tag);
    const auto start = text.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    const auto end = text.find(close, start + open.size());
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(start + open.size(), end - start - open.size()));
}

std::optional<std::string> attribute(std::string_view text, std::string_view name) {
    const std::string key = fmt::format("{}=\"", name);
    const auto start = text.find(key);
    if (start == std::string_view::npos) return std::nullopt;
    const auto end = text.find('"', start + key.size());
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(start + key.size(), end - start - key.size()));
}

// The text an XML reader gets from the stored value: the five named
// entities and character references become their characters; anything else
// after "&" (a bare ampersand, an unknown name, a reference to no character)
// stays as written.
std::string unescaped(std::string_view text) {
    static constexpr std::pair<std::string_view, char> named[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const std::string_view rest = text.substr(i + 1);
        bool replaced = false;
        for (const auto& [name, character] : named)
            if (rest.starts_with(name)) {
                out += character;
                i += 1 + name.size();
                replaced = true;
                break;
            }
        if (!replaced && rest.starts_with('#')) {
            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            const std::size_t digitsFrom = hex ? 2 : 1;
            const auto end = rest.find(';', digitsFrom);
            uint32_t value = 0;
            bool valid = end != std::string_view::npos && end > digitsFrom && end - digitsFrom <= 8;
            for (std::size_t k = digitsFrom; valid && k < end; ++k) {
                const char c = rest[k];
                int digit = -1;
                if (c >= '0' && c <= '9') digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                if (digit < 0) valid = false;
                else value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
            }
            if (valid && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                char bytes[4];
                int32_t length = 0;
                UBool failed = false;
                U8_APPEND(reinterpret_cast<uint8_t*>(bytes), length, 4, static_cast<UChar32>(value), failed);
                if (!failed) {
                    out.append(bytes, static_cast<std::size_t>(length));
                    i += 1 + end + 1;
                    replaced = true;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

std::string latin1(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> splitAtWhiteSpace(std::string_view text) {
    std::vector<std::string> out;
    std::string piece;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (!piece.empty()) out.push_back(std::move(piece));
            piece.clear();
        } else {
            piece.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

}  // namespace

const fs::path& settingsFolder() {
    static const fs::path folder = "/Users/Shared/Waves/Plug-In Settings";
    return folder;
}

std::optional<Preset> preset(std::string_view chunkBytes, std::string_view name) {
    // Latin-1 decodes any bytes.
    const std::string text = Text::isValidUTF8(chunkBytes) ? std::string(chunkBytes) : latin1(chunkBytes);
    const auto chunk = element(text, "<PresetChunkXMLTree", "</PresetChunkXMLTree>");
    if (!chunk) return std::nullopt;
    const auto presetElement = element(*chunk, "<Preset ", "</Preset>");
    if (!presetElement) return std::nullopt;
    const std::string_view header = element(*presetElement, "<PresetHeader>", "</PresetHeader>").value_or("");
    // The chunk holds them escaped; they are kept as text and escaped once
    // as the file is written.
    auto plugin = innerText(header, "PluginName").transform(unescaped);
    auto subComponent = innerText(header, "PluginSubComp").transform(unescaped);
    if (!plugin || !subComponent) return std::nullopt;
    const std::string version = unescaped(innerText(header, "PluginVersion").value_or(""));
    const std::string genericType = unescaped(attribute(*presetElement, "GenericType").value_or(""));
    const std::string active = innerText(header, "ActiveSetup").value_or("SETUP_A");

    std::vector<std::string_view> blocks;
    for (std::size_t from = 0;;) {
        const auto block = element(*presetElement, "<PresetData ", "</PresetData>", from);
        if (!block) break;
        blocks.push_back(*block);
        from = static_cast<std::size_t>(block->data() + block->size() - presetElement->data());
    }
    if (blocks.empty()) return std::nullopt;
    std::string_view chosen = blocks.front();
    for (const auto block : blocks)
        if (attribute(block, "Setup") == active) {
            chosen = block;
            break;
        }

    const auto parametersElement = element(chosen, "<Parameters", "</Parameters>");
    if (!parametersElement) return std::nullopt;
    const auto tagEnd = parametersElement->find('>');
    const std::size_t closeAt = parametersElement->size() - std::string_view("</Parameters>").size();
    // A start tag that runs into the closing tag has no text of its own.
    const std::string_view startTag = parametersElement->substr(0, std::min(tagEnd, closeAt));
    const std::string_view parameterText =
        tagEnd < closeAt ? parametersElement->substr(tagEnd + 1, closeAt - tagEnd - 1) : std::string_view{};

    std::string specific = "<PluginSpecificXMLData />";
    if (const auto whole = element(chosen, "<PluginSpecificXMLData", "</PluginSpecificXMLData>"))
        specific = *whole;
    else if (const auto closed = element(chosen, "<PluginSpecificXMLData", "/>"))
        specific = *closed;

    const std::string presetName = platform::xmlEscaped(name);
    std::string file;
    file += "<?xml version=\"1.0\"?>\n<PresetXMLTree version=\"3\">\n";
    file += fmt::format("    <Preset Name=\"{}\" GenericType=\"{}\">\n", presetName, platform::xmlEscaped(genericType));
    file += "        <PresetHeader>\n";
    file += fmt::format("            <PluginName>{}</PluginName>\n", platform::xmlEscaped(*plugin));
    file += fmt::format("            <PluginSubComp>{}</PluginSubComp>\n", platform::xmlEscaped(*subComponent));
    file += fmt::format("            <PluginVersion>{}</PluginVersion>\n", platform::xmlEscaped(version));
    file += "            <ReadOnly>false</ReadOnly>\n";
    file += "        </PresetHeader>\n";
    file += fmt::format("        <PresetData Setup=\"CURRENT\" SetupName=\"{}\">\n", presetName);
    file += fmt::format("            {}>{}</Parameters>\n", startTag, parameterText);
    file += fmt::format("            {}\n", specific);
    file += "        </PresetData>\n    </Preset>\n</PresetXMLTree>\n";
    return Preset{std::move(*plugin), std::move(*subComponent), version, genericType, std::move(file),
                  splitAtWhiteSpace(parameterText)};
}

std::vector<Preset> presets(std::string_view bytes, std::string_view name) {
    std::vector<Preset> out;
    for (const auto& state : AUPresets::states(bytes)) {
        const Plist::Value* stored = state.classInfo.find("Waves_XPst");
        const auto* data = stored ? std::get_if<Plist::Value::Data>(&stored->storage()) : nullptr;
        if (!data) continue;
        if (auto found = preset(data->bytes, name)) out.push_back(std::move(*found));
    }
    return out;
}

std::expected<std::vector<Written>, std::error_code> write(const std::vector<Preset>& presets, std::string_view name,
                                                           const fs::path& root) {
    std::vector<Written> written;
    const std::string stem = PresetFiles::component(name);
    for (const auto& preset : presets) {
        // The plug-in's name comes from someone else's file: one clean component.
        const fs::path folder = root / (PresetFiles::component(preset.plugin) + " User Presets");
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) return std::unexpected(error);
        auto placed = PresetFiles::writeNew(folder, stem, ".xps", preset.file);
        if (!placed) return std::unexpected(placed.error());
        written.push_back({preset.plugin, *placed});
    }
    return written;
}

}  // namespace tavrel::WavesPresets
