#include "QVXCore/Projects/ProjectPreviewLoader.h"

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Live/AbletonLibrary.h"
#include "QVXCore/Naming/TrackClassifier.h"
#include "QVXCore/Projects/ProjectBundleReader.h"
#include "QVXCore/Projects/ProjectLibrary.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace tavrel::ProjectPreviewLoader {

namespace fs = std::filesystem;

namespace {

constexpr const char* noWindowImage = "This project has no saved window image.";
constexpr const char* allUnknown =
    "None of the audio file names say what they are. They are most likely Logic's own recording names, which carry "
    "no instrument information.";
constexpr const char* noAudioFiles =
    "No audio files \u2014 this session is probably software instruments and MIDI, which the project file does not "
    "describe.";

struct Pictures {
    std::mutex lock;
    PictureLookup lookup;
};

Pictures& pictures() {
    static Pictures instance;
    return instance;
}

std::string withoutExtension(const std::string& name) { return fs::path(name).stem().string(); }

std::optional<ProjectPreview> logicPreview(const fs::path& bundle) {
    auto summary = ProjectLibrary::logicSummary(bundle);
    if (!summary) return std::nullopt;
    ProjectPreview preview;
    preview.summary = std::move(*summary);

    const auto alternatives = ProjectBundleReader::alternativeNames(bundle);
    preview.alternativeCount = static_cast<int64_t>(alternatives.size());
    std::optional<fs::path> first;
    if (!alternatives.empty()) first = bundle / "Alternatives" / alternatives.front();

    if (first) {
        const fs::path image = *first / "WindowImage.jpg";
        std::error_code error;
        if (fs::exists(image, error)) {
            preview.windowImageURL = image;
            const auto stamp = AbletonLibrary::stampOf(image);
            if (stamp.size >= 0) preview.windowImageCaptured = stamp.modified;
        } else {
            preview.notes.emplace_back(noWindowImage);
        }
    }
    if (preview.alternativeCount > 1)
        preview.notes.push_back(fmt::format("{} alternatives; showing {}.", preview.alternativeCount,
                                            alternatives.empty() ? std::string("the first") : alternatives.front()));

    if (first)
        if (const auto meta = ProjectBundleReader::readMetaData(*first); meta && meta->audioFiles)
            for (const auto& entry : *meta->audioFiles) preview.audioFileNames.push_back(fs::path(entry).filename().string());

    std::array<int64_t, TrackRole::count> byRole{};
    for (const auto& name : preview.audioFileNames) {
        const TrackRole role = TrackClassifier::classify(withoutExtension(name)).role;
        if (role == TrackRole::unknown)
            preview.unclassifiedAudioFiles += 1;
        else
            byRole[role.index()] += 1;
    }
    for (const TrackRole role : TrackRole::allCases())
        if (byRole[role.index()] > 0) preview.roleCounts.push_back({role, byRole[role.index()]});
    std::ranges::stable_sort(preview.roleCounts, std::ranges::greater{}, &ProjectPreview::RoleCount::count);

    if (preview.audioFileNames.empty()) {
        preview.notes.emplace_back(noAudioFiles);
        preview.unclassifiedAudioFiles = 0;
    } else if (preview.unclassifiedAudioFiles == static_cast<int64_t>(preview.audioFileNames.size())) {
        preview.notes.emplace_back(allUnknown);
    }
    return preview;
}

std::optional<ProjectPreview> proToolsPreview(const fs::path& session) {
    auto summary = ProjectLibrary::proToolsSummary(session);
    if (!summary) return std::nullopt;
    ProjectPreview preview;
    preview.summary = std::move(*summary);
    PictureLookup lookup;
    {
        std::lock_guard guard(pictures().lock);
        lookup = pictures().lookup;
    }
    if (lookup) preview.windowImageURL = lookup(session);
    preview.alternativeCount = 1;
    return preview;
}

}  // namespace

std::optional<ProjectPreview> load(const fs::path& project) {
    switch (dawKindFromFile(project).value_or(DAWKind::logic)) {
    case DAWKind::ableton: return AbletonLibrary::projectPreview(project);
    case DAWKind::proTools: return proToolsPreview(project);
    case DAWKind::logic: break;
    }
    return logicPreview(project);
}

void setPictureLookup(PictureLookup lookup) {
    std::lock_guard guard(pictures().lock);
    pictures().lookup = std::move(lookup);
}

}  // namespace tavrel::ProjectPreviewLoader
