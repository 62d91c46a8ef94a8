#pragma once

#include "QVXCore/Projects/ProjectSummary.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tavrel {

// One row of the library's folder tree: a root, or a folder that holds
// projects somewhere inside it. Identified by its path.
struct LibraryFolder {
    std::string path;              // standardised
    std::string name;              // last component (of the root as given, for a root)
    int depth = 0;                 // 0 for a root; components below the root otherwise
    int count = 0;                 // projects inside, at any depth
    bool isLibraryFolder = false;  // a root row
    bool hasChildren = false;      // some folder row lies below it

    bool operator==(const LibraryFolder&) const = default;
};

namespace LibraryFolders {

// The rows of the tree: for each root in the given order, its row and then
// its folder rows in the file browser's order. Works on the paths alone and
// reads nothing from disk. A project under two nested roots counts for the
// first of them only; a folder that holds nothing but the project of its
// own name is no row of its own.
std::vector<LibraryFolder> scan(const std::vector<ProjectSummary>& projects,
                                const std::vector<std::filesystem::path>& roots);

}  // namespace LibraryFolders
}  // namespace tavrel
