#pragma once

#include "Platform/System/Clock.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The past export runs, as far as the song's local versions read them.
namespace tavrel::ExportHistory {

struct Project {
    std::string name;
    bool exported = false;
    std::optional<std::filesystem::path> folder;  // what the export wrote
};

struct Entry {
    platform::WallTime date;
    std::string daw;  // "Logic", "Live", "Pro Tools"
    std::vector<Project> projects;
};

}  // namespace tavrel::ExportHistory
