#include "QVXCore/Logic/LogicCommandMap.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicTitle.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace tavrel {

using platform::AXElement;

std::string LogicCommand::title() const { return path.empty() ? std::string() : path.back(); }

namespace LogicCommandMap {

namespace {

// Key texts for command characters that are not printed as themselves.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> specialCharacters{{
    {"\x7f", "⌫"},
    {"\x08", "⌫"},
    {"\r", "↩"},
    {"\x03", "⌤"},
    {"\t", "⇥"},
    {"\x1b", "⎋"},
    {" ", "Space"},
}};

// Key texts of the menu-glyph codes.
constexpr std::array<std::pair<int64_t, std::string_view>, 37> glyphs{{
    {2, "⇥"},    {3, "⇥"},    {4, "⌤"},    {10, "⌦"},   {11, "↩"},   {13, "↩"},   {23, "⌫"},   {24, "⌫"},
    {27, "⎋"},   {28, "⌧"},   {97, "␣"},   {98, "←"},   {99, "↑"},   {100, "→"},  {101, "↓"},  {102, "↖"},
    {103, "↘"},  {104, "⇟"},  {105, "⇞"},  {106, "↖"},  {107, "↘"},  {111, "F1"}, {112, "F2"}, {113, "F3"},
    {114, "F4"}, {115, "F5"}, {116, "F6"}, {117, "F7"}, {118, "F8"}, {119, "F9"}, {120, "F10"}, {121, "F11"},
    {122, "F12"}, {135, "F13"}, {136, "F14"}, {137, "F15"}, {140, "⏏"},
}};

// A broken UTF-8 sequence counts as a control character: it cannot be shown.
bool holdsControlCharacter(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0 || u_charType(c) == U_CONTROL_CHAR) return true;
    }
    return false;
}

std::optional<std::string_view> keyText(const std::optional<std::string>& character, std::optional<int64_t> glyph,
                                        std::string& upper) {
    if (character && !character->empty()) {
        for (const auto& [key, text] : specialCharacters)
            if (*character == key) return text;
        if (!holdsControlCharacter(*character)) {
            upper = Text::uppercased(*character);
            return upper;
        }
    }
    if (glyph) {
        for (const auto& [code, text] : glyphs)
            if (*glyph == code) return text;
    }
    return std::nullopt;
}

// A number attribute read as an integer; none when missing or not a number.
std::optional<int64_t> integerAttribute(const AXElement& element, std::string_view name) {
    auto value = AXSafe::attribute(element, name);
    if (!value) return std::nullopt;
    const double* number = value->as<double>();
    if (!number || !std::isfinite(*number)) return std::nullopt;
    if (*number <= static_cast<double>(std::numeric_limits<int64_t>::min()) ||
        *number >= static_cast<double>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return static_cast<int64_t>(*number);
}

void walk(const AXElement& element, const std::vector<std::string>& path, int depth, int greatestDepth,
          std::vector<LogicCommand>& out) {
    if (depth > greatestDepth) return;
    for (const auto& item : LogicMenu::children(element)) {
        auto title = AXSafe::string(item, "AXTitle");
        if (!title) continue;
        auto itemPath = path;
        itemPath.push_back(*title);
        const auto items = LogicMenu::children(item);
        const auto character = AXSafe::string(item, "AXMenuItemCmdChar");
        const auto modifiers = integerAttribute(item, "AXMenuItemCmdModifiers");
        const auto glyph = integerAttribute(item, "AXMenuItemCmdGlyph");
        const bool enabled = AXSafe::boolean(item, "AXEnabled").value_or(false);
        out.push_back(LogicCommand{itemPath, enabled, shortcutText(character, modifiers, glyph), !items.empty()});
        if (!items.empty()) walk(item, itemPath, depth + 1, greatestDepth, out);
    }
}

std::vector<std::string> words(std::string_view query) {
    const std::string normal = LogicTitle::normalised(query);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= normal.size()) {
        const auto space = normal.find(' ', start);
        const auto end = space == std::string::npos ? normal.size() : space;
        if (end > start) out.push_back(normal.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string>& path) {
    std::string out;
    for (const auto& title : path) {
        if (!out.empty()) out += ' ';
        out += title;
    }
    return out;
}

std::optional<LogicCommand> decodeCommand(const Json::Value& object) {
    if (!object.is_object()) return std::nullopt;
    const auto path = object.find("path");
    const auto enabled = object.find("enabled");
    const auto submenu = object.find("isSubmenu");
    if (path == object.end() || !path->is_array()) return std::nullopt;
    if (enabled == object.end() || !enabled->is_boolean()) return std::nullopt;
    if (submenu == object.end() || !submenu->is_boolean()) return std::nullopt;
    LogicCommand command;
    for (const auto& title : *path) {
        if (!title.is_string()) return std::nullopt;
        command.path.push_back(title.get<std::string>());
    }
    command.enabled = enabled->get<bool>();
    command.isSubmenu = submenu->get<bool>();
    if (const auto shortcut = object.find("shortcut"); shortcut != object.end() && !shortcut->is_null()) {
        if (!shortcut->is_string()) return std::nullopt;
        command.shortcut = shortcut->get<std::string>();
    }
    return command;
}

}  // namespace

std::optional<std::string> shortcutText(const std::optional<std::string>& character,
                                        std::optional<int64_t> modifiers, std::optional<int64_t> glyph) {
    std::string upper;
    const auto key = keyText(character, glyph, upper);
    if (!key) return std::nullopt;
    const int64_t bits = modifiers.value_or(0);
    std::string text;
    if (bits & 4) text += "⌃";
    if (bits & 2) text += "⌥";
    if (bits & 1) text += "⇧";
    if (!(bits & 8)) text += "⌘";
    text += *key;
    return text;
}

std::vector<LogicCommand> read(int32_t pid, int greatestDepth) {
    std::vector<LogicCommand> out;
    const auto bar = LogicMenu::menuBar(pid);
    if (!bar) return out;
    for (const auto& menu : AXSafe::children(*bar)) {
        auto title = AXSafe::string(menu, "AXTitle");
        if (!title) continue;
        walk(menu, {*title}, 1, greatestDepth, out);
    }
    return out;
}

std::optional<std::string> logicVersion(const std::filesystem::path& bundle) {
    return DAWNamesStore::appVersion(bundle);
}

std::optional<std::string> logicVersion() {
    auto logic = PermissionService::runningLogic();
    if (logic && logic->bundlePath && !logic->bundlePath->empty()) return logicVersion(*logic->bundlePath);
    return logicVersion(std::filesystem::path(installedBundle));
}

std::filesystem::path fileURL() { return Places::productSupport() / fileName; }

std::string encode(const Saved& saved) {
    Json::Value commands = Json::Value::array();
    for (const auto& command : saved.commands) {
        Json::Value entry = Json::Value::object();
        entry["path"] = command.path;
        entry["enabled"] = command.enabled;
        Json::setOptional(entry, "shortcut", command.shortcut);
        entry["isSubmenu"] = command.isSubmenu;
        commands.push_back(std::move(entry));
    }
    Json::Value root = Json::Value::object();
    root["logicVersion"] = saved.logicVersion;
    root["readAt"] = Json::toReferenceSeconds(saved.readAt);
    root["commands"] = std::move(commands);
    return Json::dump(root);
}

std::optional<Saved> decode(std::string_view json) {
    const auto root = Json::parse(json);
    if (!root || !root->is_object()) return std::nullopt;
    const auto version = root->find("logicVersion");
    const auto readAt = root->find("readAt");
    const auto commands = root->find("commands");
    if (version == root->end() || !version->is_string()) return std::nullopt;
    if (readAt == root->end() || !readAt->is_number()) return std::nullopt;
    if (commands == root->end() || !commands->is_array()) return std::nullopt;
    const double seconds = readAt->get<double>();
    if (!std::isfinite(seconds)) return std::nullopt;
    Saved saved{version->get<std::string>(), Json::fromReferenceSeconds(seconds), {}};
    for (const auto& entry : *commands) {
        auto command = decodeCommand(entry);
        if (!command) return std::nullopt;
        saved.commands.push_back(std::move(*command));
    }
    return saved;
}

void save(const std::vector<LogicCommand>& commands, const std::string& logicVersion,
          const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    const Saved saved{logicVersion, platform::clock().now(), commands};
    (void)Files::writeAtomically(file, encode(saved));
}

std::optional<std::vector<LogicCommand>> load(const std::string& logicVersion, const std::filesystem::path& file) {
    const auto bytes = Files::read(file, 64u << 20);
    if (!bytes) return std::nullopt;
    auto saved = decode(*bytes);
    if (!saved || saved->logicVersion != logicVersion) return std::nullopt;
    return std::move(saved->commands);
}

std::vector<LogicCommand> commandsTitled(std::string_view title, const std::vector<LogicCommand>& commands) {
    const std::string wanted = LogicTitle::normalised(title);
    std::vector<LogicCommand> out;
    for (const auto& command : commands)
        if (LogicTitle::normalised(command.title()) == wanted) out.push_back(command);
    return out;
}

std::vector<LogicCommand> search(std::string_view query, const std::vector<LogicCommand>& commands) {
    const auto wanted = words(query);
    std::vector<LogicCommand> out;
    for (const auto& command : commands) {
        const std::string haystack = LogicTitle::normalised(joined(command.path));
        bool all = true;
        for (const auto& word : wanted)
            if (haystack.find(word) == std::string::npos) {
                all = false;
                break;
            }
        if (all) out.push_back(command);
    }
    return out;
}

}  // namespace LogicCommandMap

}  // namespace tavrel
