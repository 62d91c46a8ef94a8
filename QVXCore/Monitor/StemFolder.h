#pragma once

#include "QVXCore/Preview/PreviewStem.h"
#include "QVXCore/Preview/StemPreview.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

namespace PreviewStem {

// One stem of a folder being previewed; its identity is the path.
struct Stem {
    std::filesystem::path url;
    std::string fileName;
    std::string trackName;
    double seconds = 0;     // frames ÷ the file's own rate
    double sampleRate = 0;  // the file's own
    int channels = 0;
    std::optional<int> bitDepth;  // linear PCM only
    bool isFloat = false;
    std::optional<double> peakDb;  // as the manifest records it

    bool operator==(const Stem&) const = default;
};

// The name shown for a file without a manifest entry: the name without its
// extension and without a trailing "_" and digits (unless that is all).
std::string trackName(std::string_view fileName);

}  // namespace PreviewStem

// A folder of stems read for the preview.
struct StemFolderContents {
    std::filesystem::path folder;
    std::vector<PreviewStem::Stem> stems;  // playing and display order
    std::vector<std::string> folderMixes;
    std::vector<std::string> blankStems;
    std::optional<std::string> projectName;
    std::optional<std::filesystem::path> reportURL;

    // The longest stem's seconds, 0 without stems.
    double duration() const;
    bool operator==(const StemFolderContents&) const = default;
};

namespace StemPreview {

inline constexpr std::string_view manifestName = "_manifest.json";
inline constexpr std::string_view folderMixesName = "_folder mixes (do not import)";
inline constexpr std::string_view blankStemsName = "_blank stems (not delivered)";
inline constexpr std::string_view reportName = "_DELIVERY-REPORT.md";
inline constexpr std::array<std::string_view, 5> audioExtensions{"wav", "wave", "aif", "aiff", "caf"};

struct ManifestEntry {
    std::optional<std::string> trackName;
    std::optional<double> peakDb;
};
struct Manifest {
    std::optional<std::string> projectName;
    std::map<std::string, ManifestEntry> files;  // by file name
};

// Never fails: what cannot be read is left out.
StemFolderContents load(const std::filesystem::path& folder);
Manifest readManifest(const std::filesystem::path& folder);
// The manifest's text; what is not as expected is left out.
Manifest parseManifest(std::string_view text);
// The audio files directly inside the folder, by name in the file
// browser's order.
std::vector<std::filesystem::path> audioFiles(const std::filesystem::path& folder);
// By whole path, in the file browser's order (Stem 2 before Stem 10).
void sortByPath(std::vector<std::filesystem::path>& urls);

// The stems that read like a mix or a reference, unless that is all of them.
std::set<int> defaultMuted(const std::vector<PreviewStem::Stem>& stems);
// Gains from mute and solo; mute wins.
std::vector<float> levels(int count, const std::set<int>& muted, const std::set<int>& soloed);
// "m:ss", or "h:mm:ss" from an hour on.
std::string clock(double seconds);
// 20·log10(peak), −200 for a peak of 0 or less.
double decibels(float peak);

}  // namespace StemPreview

namespace StemPrep {
// Whether a file's name reads like a full mix or a reference print.
bool looksLikeMix(const std::filesystem::path& url);
}  // namespace StemPrep

}  // namespace tavrel
