#pragma once

#include "QVXCore/Plugins/PluginCatalog.h"
#include "QVXCore/Support/PlistValue.h"
#include "TestSupport/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {

// A computer's plug-in folders in a temporary folder: a system and a user
// folder per format, and Logic's tags. Nothing is there until added.
class PluginComputer {
public:
    struct Unit {
        std::string type, subtype, manufacturer;
        std::optional<std::string> name;
    };

    PluginComputer() {
        const auto system = dir_ / "system", user = dir_ / "user";
        roots_ = PluginCatalog::Roots{{system / "Components", user / "Components"},
                                      {system / "VST3", user / "VST3"},
                                      {system / "VST", user / "VST"},
                                      {system / "CLAP", user / "CLAP"},
                                      dir_ / "Tags"};
    }

    const PluginCatalog::Roots& roots() const { return roots_; }
    const std::filesystem::path& root() const { return dir_.path(); }

    static void write(const std::filesystem::path& file, std::string_view bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static void writePlist(const std::filesystem::path& file, const Plist::Value& value, bool binary) {
        write(file, binary ? value.binary() : value.xml());
    }

    // A component bundle; `where` 0 is the system folder, 1 the user's.
    std::filesystem::path component(const std::string& file, const std::vector<Unit>& units, bool binary = false,
                                    int where = 0) {
        Plist::Value::Array list;
        for (const auto& unit : units) {
            Plist::Value::Dictionary entry{{"type", unit.type},
                                           {"subtype", unit.subtype},
                                           {"manufacturer", unit.manufacturer}};
            if (unit.name) entry.emplace_back("name", *unit.name);
            list.emplace_back(std::move(entry));
        }
        const auto bundle = roots_.components[static_cast<std::size_t>(where)] / file;
        writePlist(bundle / "Contents" / "Info.plist", Plist::Value::Dictionary{{"AudioComponents", list}}, binary);
        return bundle;
    }

    // A VST3 bundle with the given module information text (none: no file).
    std::filesystem::path vst3(const std::string& file, const std::optional<std::string>& moduleInfo,
                               const std::optional<Plist::Value>& info = std::nullopt, int where = 0) {
        const auto bundle = roots_.vst3[static_cast<std::size_t>(where)] / file;
        std::filesystem::create_directories(bundle / "Contents");
        if (moduleInfo) write(bundle / "Contents" / "Resources" / "moduleinfo.json", *moduleInfo);
        if (info) writePlist(bundle / "Contents" / "Info.plist", *info, false);
        return bundle;
    }

    // A VST or CLAP bundle, with an Info.plist when given.
    std::filesystem::path bundle(const std::vector<std::filesystem::path>& folders, const std::string& file,
                                 const std::optional<Plist::Value>& info = std::nullopt, bool binary = false) {
        const auto bundle = folders.front() / file;
        std::filesystem::create_directories(bundle / "Contents");
        if (info) writePlist(bundle / "Contents" / "Info.plist", *info, binary);
        return bundle;
    }

    void tags(const std::string& fileName, const std::vector<std::string>& tags) {
        Plist::Value::Dictionary members;
        for (const auto& tag : tags) members.emplace_back(tag, Plist::Value(true));
        writePlist(*roots_.tags / fileName, Plist::Value::Dictionary{{"tags", members}}, false);
    }

    // Module information with one audio class.
    static std::string moduleInfo(const std::string& name, const std::string& vendor,
                                  const std::string& subCategories) {
        return "{\n  \"Name\": \"" + name + "\",\n  \"Factory Info\": { \"Vendor\": \"Factory\", },\n" +
               "  \"Classes\": [\n    {\n      \"Category\": \"Audio Module Class\",\n      \"Name\": \"" + name +
               "\",\n      \"Vendor\": \"" + vendor + "\",\n      \"Sub Categories\": [" + subCategories +
               "],\n    },\n  ],\n}\n";
    }

private:
    TempDir dir_;
    PluginCatalog::Roots roots_;
};

}  // namespace tavrel::test
