#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Saving Logic's project before a change, so that the saved file holds
// exactly the state before it and a return point can offer to revert to it.
// Every operation blocks the calling background thread; none throws.
namespace tavrel::ProjectSafety {

// The time limit every caller gives save().
inline constexpr double saveLimitSeconds = 20.0;
// File › Save is pressed again only this long after the last press, and at
// most this many times in all.
inline constexpr double savePressIntervalSeconds = 4.0;
inline constexpr int maxSavePresses = 3;
inline constexpr double savePollSeconds = 0.25;
// How long a press is given to open a "where to save" panel.
inline constexpr double savePanelWaitSeconds = 1.2;
inline constexpr double saveFrontLimitSeconds = 2.0;
// Answering the panel with the copy folder.
inline constexpr double copyNameFieldSeconds = 3.0;
inline constexpr double copyPanelGoneSeconds = 10.0;
inline constexpr const char* projectExtension = "logicx";

// How one save ended. `problem` is the sentence for the user when not saved.
struct SaveOutcome {
    bool saved = false;
    std::optional<std::string> problem;
    // Logic asked where to save the project (the application may then offer
    // to save a copy).
    bool askedWhere = false;
    // File › Save presses made.
    int presses = 0;
    bool operator==(const SaveOutcome&) const = default;
};

// Saves the project in Logic's front window through File › Save and waits
// until Logic reports it saved. A project without unsaved changes is saved at
// once with nothing pressed. Refuses while Logic shows a dialog; answers a
// "where to save" panel only when a copy folder is set; another window that
// comes up after the press is left alone and reported like a dialog in the
// way. Also records the outcome as lastSaveProblem() and
// lastSaveAskedWhere().
SaveOutcome saveProject(int32_t pid, double limitSeconds = saveLimitSeconds);
// saveProject() as a yes/no answer; the reason is then lastSaveProblem().
bool save(int32_t pid, double limitSeconds = saveLimitSeconds);

// True without unsaved changes, false with them, none when Logic's main
// window cannot be read.
std::optional<bool> isSaved(int32_t pid);

// Answers Logic's save panel by saving the project into `folder` under a free
// name (the panel's name, else "Project"; then "<name> 2", "<name> 3", ...).
// Whether the panel went away after Save; a panel it gave up on is cancelled.
bool saveIntoFolder(const platform::AXElement& dialog, const std::filesystem::path& folder, int32_t pid);

// The first free name in `folder`: `base`, else `base` + " " + 2, 3, ...
// (a name is taken when "<name>.logicx" exists there).
std::string freeProjectName(const std::filesystem::path& folder, const std::string& base);

// Process-wide results of the latest save (each behind one lock): why it
// failed (none while a save runs and after a success) and whether Logic asked
// where to save.
std::optional<std::string> lastSaveProblem();
bool lastSaveAskedWhere();

// Set by the application around a run that is to save a copy; while set, a
// save that meets Logic's "where to save" panel saves into this folder.
std::optional<std::filesystem::path> saveCopyFolder();
void setSaveCopyFolder(std::optional<std::filesystem::path> folder);

// Sets the copy folder for one scope and clears it after.
class ScopedSaveCopyFolder {
public:
    explicit ScopedSaveCopyFolder(std::filesystem::path folder) { setSaveCopyFolder(std::move(folder)); }
    ~ScopedSaveCopyFolder() { setSaveCopyFolder(std::nullopt); }
    ScopedSaveCopyFolder(const ScopedSaveCopyFolder&) = delete;
    ScopedSaveCopyFolder& operator=(const ScopedSaveCopyFolder&) = delete;
};

// Points an open save panel at a folder through its Go to Folder sheet:
// none on success, else a sentence saying what went wrong. Logic's own sheet
// (LogicDialog::goToFolder) unless replaced; without one, saving into the
// copy folder gives up and cancels the panel.
using FolderNavigator =
    std::function<std::optional<std::string>(const std::filesystem::path& folder, const platform::AXElement& panel,
                                              int32_t pid)>;
void setFolderNavigator(FolderNavigator navigator);

// Clears the latest results and the copy folder, and puts Logic's own folder
// navigator back.
void resetSaveStateForTests();

}  // namespace tavrel::ProjectSafety
