#pragma once

#include "QVXCore/Projects/ProjectPreview.h"

#include <filesystem>
#include <functional>
#include <optional>

// The library's preview of a project, from what is on disk: Logic's saved
// window image, the alternatives, the audio files and the roles their names
// suggest. Reads a few small files; raises nothing.
namespace tavrel::ProjectPreviewLoader {

// By the file's extension: a Live set as AbletonLibrary previews it, a Pro
// Tools session from its summary and picture, anything else as a Logic
// bundle. None when the project has no summary.
std::optional<ProjectPreview> load(const std::filesystem::path& project);

// Where a Pro Tools session's preview takes its arrangement picture from;
// without one (the default) it carries none.
using PictureLookup = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& session)>;
void setPictureLookup(PictureLookup lookup);

}  // namespace tavrel::ProjectPreviewLoader
