#include "QVXCore/Projects/ProjectBundleReader.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Plist.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

namespace tavrel::ProjectBundleReader {

namespace fs = std::filesystem;

namespace {

// Property lists of a project are small; anything larger is not one.
constexpr std::uintmax_t plistSizeLimit = 64u << 20;

// The file parsed (binary or XML), only when its top is a dictionary.
std::optional<Plist::Node> readDictionary(const fs::path& file) {
    const auto bytes = Files::read(file, plistSizeLimit);
    if (!bytes || bytes->empty()) return std::nullopt;
    Plist::Node root = Plist::parse(*bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    return root;
}

std::optional<std::string> text(plist_t dict, const char* key) { return Plist::string(dict, key); }

// A whole number. Logic writes some counts as reals (BundleVersion 1.0); a
// real without a fraction is taken as the whole number it holds.
std::optional<int64_t> wholeNumber(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node) return std::nullopt;
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return static_cast<int64_t>(value);  // negative numbers come back in two's complement
    }
    if (plist_get_node_type(node) == PLIST_REAL) {
        double value = 0;
        plist_get_real_val(node, &value);
        if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e18)
            return static_cast<int64_t>(value);
    }
    return std::nullopt;
}

std::optional<double> real(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node) return std::nullopt;
    if (plist_get_node_type(node) == PLIST_REAL) {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return static_cast<double>(static_cast<int64_t>(value));
    }
    return std::nullopt;
}

std::optional<bool> flag(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_BOOLEAN) return std::nullopt;
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

// The array's text entries in order; an array holding anything else (or an
// unreadable text), or no array, gives none.
std::optional<std::vector<std::string>> texts(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_ARRAY) return std::nullopt;
    std::vector<std::string> out;
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(node, i);
        auto value = Plist::string(item);
        if (!value) return std::nullopt;
        out.push_back(std::move(*value));
    }
    return out;
}

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool existsQuietly(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

std::vector<std::string> alternativeNames(const fs::path& bundle) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(bundle / "Alternatives", error), end; !error && it != end; it.increment(error)) {
        auto name = it->path().filename().string();
        if (!name.starts_with(".")) names.push_back(std::move(name));
    }
    std::ranges::sort(names);
    return names;
}

std::optional<MetaData> readMetaData(const fs::path& alternative) {
    const auto meta = readDictionary(alternative / "MetaData.plist");
    if (!meta) return std::nullopt;
    plist_t dict = meta->get();
    MetaData data;
    data.numberOfTracks = wholeNumber(dict, "NumberOfTracks");
    data.beatsPerMinute = real(dict, "BeatsPerMinute");
    data.sampleRate = wholeNumber(dict, "SampleRate");
    data.songKey = text(dict, "SongKey");
    data.songGender = text(dict, "SongGenderKey");
    data.signatureNumerator = wholeNumber(dict, "SongSignatureNumerator");
    data.signatureDenominator = wholeNumber(dict, "SongSignatureDenominator");
    data.hasARAPlugins = flag(dict, "HasARAPlugins");
    data.audioFiles = texts(dict, "AudioFiles");
    return data;
}

std::optional<ProjectInformation> readProjectInformation(const fs::path& bundle) {
    const auto project = readDictionary(bundle / "Resources" / "ProjectInformation.plist");
    if (!project) return std::nullopt;
    return ProjectInformation{text(project->get(), "LastSavedFrom"), wholeNumber(project->get(), "BundleVersion"),
                              flag(project->get(), "HasProjectFolder")};
}

std::vector<std::string> redactedAudioFiles(const std::vector<std::string>& entries, const Redactor& redactor) {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto& entry : entries) out.push_back(redactor.redactFileName(entry));
    return out;
}

std::expected<ProjectBundleInfo, ProjectBundleError> read(const fs::path& bundle, const Redactor& redactor) {
    const std::string path = bundle.string();
    if (!isDirectory(bundle)) return std::unexpected(ProjectBundleError{ProjectBundleError::Kind::notADirectory, path});
    const auto alternatives = bundle / "Alternatives";
    const auto resources = bundle / "Resources";
    if (!existsQuietly(alternatives) && !existsQuietly(resources))
        return std::unexpected(ProjectBundleError{ProjectBundleError::Kind::notALogicProject, path});

    ProjectBundleInfo info;
    // The name is the last component without its extension, also for a
    // path given with a trailing separator.
    auto trimmed = bundle;
    if (!trimmed.has_filename()) trimmed = trimmed.parent_path();
    info.projectName = redactor.redactProject(trimmed.stem().string()).value_or("");
    info.bundlePath = redactor.redactPath(trimmed.string());

    if (auto project = readProjectInformation(bundle)) {
        info.lastSavedFrom = std::move(project->lastSavedFrom);
        info.bundleVersion = project->bundleVersion;
        info.hasProjectFolder = project->hasProjectFolder;
    } else {
        info.warnings.emplace_back("ProjectInformation.plist missing or unreadable");
    }

    const auto names = alternativeNames(bundle);
    if (names.empty()) return std::unexpected(ProjectBundleError{ProjectBundleError::Kind::noAlternatives, path});
    info.alternative = names.front();
    info.alternativeCount = static_cast<int64_t>(names.size());
    if (names.size() > 1)
        info.warnings.push_back(fmt::format(
            "Project has {} alternatives; read '{}'. The alternative Logic currently has open may differ.",
            names.size(), names.front()));

    if (auto meta = readMetaData(alternatives / names.front())) {
        info.numberOfTracks = meta->numberOfTracks;
        info.beatsPerMinute = meta->beatsPerMinute;
        info.sampleRate = meta->sampleRate;
        info.songKey = std::move(meta->songKey);
        info.songGender = std::move(meta->songGender);
        info.signatureNumerator = meta->signatureNumerator;
        info.signatureDenominator = meta->signatureDenominator;
        info.hasARAPlugins = meta->hasARAPlugins;
        const auto files = meta->audioFiles.value_or(std::vector<std::string>{});
        info.audioFileCount = static_cast<int64_t>(files.size());
        info.audioFiles = redactedAudioFiles(files, redactor);
    } else {
        info.warnings.push_back("MetaData.plist missing or unreadable in Alternatives/" + names.front());
    }

    if (!info.numberOfTracks)
        info.warnings.emplace_back(
            "NumberOfTracks unavailable \u2014 scan completeness cannot be verified for this project.");
    return info;
}

}  // namespace tavrel::ProjectBundleReader
