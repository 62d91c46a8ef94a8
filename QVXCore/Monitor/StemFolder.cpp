#include "QVXCore/Monitor/StemFolder.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/ProTools/StemPrepFolders.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace PreviewStem {

std::string trackName(std::string_view fileName) {
    const std::string stem = std::filesystem::path(std::string(fileName)).stem().string();
    static const Text::Regex trailingNumber("_[0-9]+$");
    const auto match = trailingNumber.search(stem);
    if (match && match->begin > 0) return stem.substr(0, match->begin);
    return stem;
}

}  // namespace PreviewStem

double StemFolderContents::duration() const {
    double longest = 0;
    for (const auto& stem : stems) longest = std::max(longest, stem.seconds);
    return longest;
}

namespace StemPreview {

namespace {

bool isAudioExtension(const std::filesystem::path& path) {
    std::string extension = Text::lowercased(path.extension().string());
    if (extension.empty()) return false;
    extension.erase(0, 1);
    return std::find(audioExtensions.begin(), audioExtensions.end(), extension) != audioExtensions.end();
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& file : audioFiles(folder)) names.push_back(file.filename().string());
    return names;
}

}  // namespace

Manifest readManifest(const std::filesystem::path& folder) {
    const auto path = DeliveryNotes::reportsFolder(manifestName, folder);
    if (!path) return {};
    auto bytes = Files::read(*path);
    if (!bytes) return {};
    return parseManifest(*bytes);
}

Manifest parseManifest(std::string_view text) {
    Manifest manifest;
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return manifest;
    if (const auto project = json.find("project"); project != json.end() && project->is_string())
        manifest.projectName = project->get<std::string>();
    const auto files = json.find("files");
    if (files == json.end() || !files->is_array()) return manifest;
    for (const auto& entry : *files) {
        if (!entry.is_object()) continue;
        const auto file = entry.find("file");
        if (file == entry.end() || !file->is_string()) continue;
        ManifestEntry read;
        if (const auto track = entry.find("track"); track != entry.end() && track->is_string())
            read.trackName = track->get<std::string>();
        if (const auto peak = entry.find("peakDb"); peak != entry.end() && peak->is_number())
            read.peakDb = peak->get<double>();
        manifest.files[file->get<std::string>()] = std::move(read);
    }
    return manifest;
}

std::vector<std::filesystem::path> audioFiles(const std::filesystem::path& folder) {
    return stemFiles(folder);
}

void sortByPath(std::vector<std::filesystem::path>& urls) {
    std::stable_sort(urls.begin(), urls.end(), [](const auto& a, const auto& b) {
        return Text::compareForBrowser(a.string(), b.string()) < 0;
    });
}

StemFolderContents load(const std::filesystem::path& folder) {
    StemFolderContents contents;
    contents.folder = folder;
    const Manifest manifest = readManifest(folder);
    std::vector<std::filesystem::path> files;
    StemPrep::collectAudioFiles(folder, 0, StemPrep::defaultDepthLimit, files);
    sortByPath(files);
    for (const auto& url : files) {
        if (!isAudioExtension(url)) continue;
        auto file = platform::AudioFile::open(url);
        if (!file) continue;
        PreviewStem::Stem stem;
        stem.url = url;
        stem.fileName = url.filename().string();
        const auto entry = manifest.files.find(stem.fileName);
        stem.trackName = entry != manifest.files.end() && entry->second.trackName ? *entry->second.trackName
                                                                                   : PreviewStem::trackName(stem.fileName);
        const auto& format = file->format();
        stem.sampleRate = format.sampleRate;
        stem.seconds = format.sampleRate > 0 ? static_cast<double>(file->length()) / format.sampleRate : 0;
        stem.channels = format.channels;
        if (!format.isLossy() && format.bitDepth > 0) stem.bitDepth = format.bitDepth;
        stem.isFloat = format.isFloat;
        if (entry != manifest.files.end()) stem.peakDb = entry->second.peakDb;
        contents.stems.push_back(std::move(stem));
    }
    contents.folderMixes = namesIn(folder / folderMixesName);
    contents.blankStems = namesIn(folder / blankStemsName);
    contents.reportURL = DeliveryNotes::reportsFolder(reportName, folder);
    contents.projectName = manifest.projectName;
    return contents;
}

std::set<int> defaultMuted(const std::vector<PreviewStem::Stem>& stems) {
    std::set<int> muted;
    for (std::size_t i = 0; i < stems.size(); ++i)
        if (StemPrep::looksLikeMix(stems[i].url)) muted.insert(static_cast<int>(i));
    if (muted.size() == stems.size()) return {};
    return muted;
}

std::vector<float> levels(int count, const std::set<int>& muted, const std::set<int>& soloed) {
    std::vector<float> gains;
    for (int i = 0; i < count; ++i) {
        if (muted.contains(i)) gains.push_back(0);
        else gains.push_back(soloed.empty() || soloed.contains(i) ? 1.0f : 0.0f);
    }
    return gains;
}

std::string clock(double seconds) {
    if (!std::isfinite(seconds)) return "0:00";
    const auto t = seconds < 0 ? int64_t{0} : static_cast<int64_t>(std::floor(seconds));
    if (t < 3600) return fmt::format("{}:{:02}", t / 60, t % 60);
    return fmt::format("{}:{:02}:{:02}", t / 3600, (t % 3600) / 60, t % 60);
}

double decibels(float peak) { return peak > 0 ? 20 * std::log10(static_cast<double>(peak)) : -200; }

}  // namespace StemPreview

namespace StemPrep {

bool looksLikeMix(const std::filesystem::path& url) {
    static const std::set<std::string, std::less<>> words{
        "print", "prints", "printed", "rough", "roughs", "roughmix", "ref", "refs", "reference", "2trk", "2track",
        "2mix", "mixdown", "master", "mstr", "premaster", "fullmix", "stereomix"};
    static const std::set<std::string, std::less<>> pairs{"rough mix", "full mix", "stereo mix", "2 track",
                                                          "two track", "mix print", "main mix", "full demo"};
    static const Text::Regex run("[\\p{L}\\p{N}]+");
    const std::string name = Text::lowercased(url.stem().string());
    std::vector<std::string> runs;
    for (const auto& match : run.searchAll(name)) runs.push_back(name.substr(match.begin, match.end - match.begin));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (words.contains(runs[i])) return true;
        if (i + 1 < runs.size() && pairs.contains(runs[i] + " " + runs[i + 1])) return true;
    }
    return false;
}

}  // namespace StemPrep

}  // namespace tavrel
