#include "Platform/SimulatedLogic/LogicTitles.h"
#include "Platform/System/FileWriting.h"

#include <map>

namespace tavrel::platform::simlogic {

namespace {

// Logic's own titles first, then the standard document titles AppKit
// translates. Titles keep Logic's spelling: "…" and "’" as on screen.
constexpr TitleTranslation kTitles[] = {
    {"File", "Ablage", ""},
    {"Edit", "Bearbeiten", ""},
    {"Track", "Spur", ""},
    {"Navigate", "Navigieren", ""},
    {"Window", "Fenster", ""},
    {"Help", "Hilfe", ""},
    {"About Logic Pro", "Über Logic Pro", ""},
    {"Quit Logic Pro", "Logic Pro beenden", ""},
    {"New…", "Neu …", ""},
    {"Open…", "Öffnen …", ""},
    {"Close Project", "Projekt schließen", ""},
    {"Undo", "Widerrufen", ""},
    {"Redo", "Wiederholen", ""},
    {"Cut", "Ausschneiden", ""},
    {"Copy", "Kopieren", ""},
    {"Paste", "Einsetzen", ""},
    {"Delete", "Löschen", ""},
    {"Select All", "Alles auswählen", ""},
    {"Select", "Auswählen", ""},
    {"Deselect All", "Auswahl aufheben", ""},
    {"Select Tracks", "Spuren auswählen", ""},
    {"Unused", "Nicht verwendete", ""},
    {"Revert to Saved", "Auf gesicherte Version zurücksetzen", ""},
    {"Toggle Hide View", "Ausblenden-Ansicht ein/aus", ""},
    {"Minimize", "Im Dock ablegen", ""},
    {"Zoom", "Zoomen", ""},
    {"Bring All to Front", "Alle nach vorne bringen", ""},
    {"Logic Pro Help", "Logic Pro Hilfe", ""},
    {"Continue", "Fortfahren", ""},
    {"Bounce", "Bounce", ""},
    {"Go to the folder:", "Gehe zum Ordner:", ""},
    {"Save", "Sichern", "save"},
    {"Save As…", "Sichern unter …", "saveAs"},
    {"Don’t Save", "Nicht sichern", "dontSave"},
    {"Cancel", "Abbrechen", "cancel"},
    {"OK", "OK", "ok"},
    {"Replace", "Ersetzen", "replace"},
    {"Go", "Öffnen", "go"},
    {"New Folder", "Neuer Ordner", "newFolder"},
    {"Save As:", "Sichern unter:", "saveAsLabel"},
    {"Tags:", "Tags:", "tagsLabel"},
    {"Where:", "Ort:", "whereLabel"},
    {"Revert To", "Zurücksetzen auf", "revertTo"},
    {"Close", "Schließen", "close"},
    // The export dialog's boxes.
    {"Bypass Effect Plug-ins", "Effekt-Plug-ins umgehen", ""},
    {"Include Audio Tail", "Audio-Ausklang einbeziehen", ""},
    {"Include Volume/Pan Automation", "Lautstärke-/Panorama-Automation einbeziehen", ""},
    {"Add resulting files to Project Browser", "Resultierende Dateien zum Projekt-Browser hinzufügen", ""},
    {"Include Tempo Information", "Tempoinformationen einbeziehen", ""},
};

std::string escapeStrings(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

constexpr std::string_view kPlistHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

std::string xmlDictionary(const std::map<std::string, std::string>& entries, std::string_view indent) {
    std::string out = std::string(indent) + "<dict>\n";
    for (const auto& [key, value] : entries)
        out += std::string(indent) + "\t<key>" + xmlEscaped(key) + "</key>\n" + std::string(indent) + "\t<string>" +
               xmlEscaped(value) + "</string>\n";
    return out + std::string(indent) + "</dict>\n";
}

std::string_view germanOf(const TitleTranslation& t, std::string_view language) {
    return language == "de" ? t.german : std::string_view{};
}

}  // namespace

std::span<const TitleTranslation> titleTranslations() { return kTitles; }

std::string translatedTitle(std::string_view english, std::string_view language) {
    for (const auto& t : kTitles)
        if (t.english == english) {
            const auto local = germanOf(t, language);
            return std::string(local.empty() ? english : local);
        }
    return std::string(english);
}

bool writeBundle(const std::filesystem::path& bundle, const BundleOptions& options) {
    const std::map<std::string, std::string> info{{"CFBundleIdentifier", "com.apple.logic10"},
                                                  {"CFBundleName", "Logic Pro"},
                                                  {"CFBundleShortVersionString", options.version}};
    bool ok = replaceFile(bundle / "Contents" / "Info.plist",
                        std::string(kPlistHead) + xmlDictionary(info, "") + "</plist>\n");
    for (const auto& language : options.languages) {
        std::map<std::string, std::string> entries;
        for (const auto& t : kTitles) {
            const auto local = germanOf(t, language);
            if (t.appKitKey.empty() && !local.empty()) entries.emplace(t.english, local);
        }
        std::string bytes;
        if (options.format == StringsFormat::xml) {
            bytes = std::string(kPlistHead) + xmlDictionary(entries, "") + "</plist>\n";
        } else {
            bytes = "/* Menu and dialog titles */\n";
            for (const auto& [key, value] : entries)
                bytes += "\"" + escapeStrings(key) + "\" = \"" + escapeStrings(value) + "\";\n";
        }
        ok = replaceFile(bundle / "Contents" / "Resources" / (language + ".lproj") / "Localizable.strings", bytes) && ok;
    }
    return ok;
}

bool writeAppKitTable(const std::filesystem::path& file) {
    std::map<std::string, std::string> english, german;
    for (const auto& t : kTitles) {
        if (t.appKitKey.empty()) continue;
        english.emplace(t.appKitKey, t.english);
        german.emplace(t.appKitKey, t.german);
    }
    // A key only one language has is left out by readers.
    german.emplace("versionsBrowser", "Alle Versionen durchsuchen …");
    std::string bytes = std::string(kPlistHead) + "<dict>\n\t<key>de</key>\n" + xmlDictionary(german, "\t") +
                        "\t<key>en</key>\n" + xmlDictionary(english, "\t") + "</dict>\n</plist>\n";
    return replaceFile(file, bytes);
}

}  // namespace tavrel::platform::simlogic
