#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tavrel::RemoteScriptInstaller {

// Puts the control-surface script that runs inside Live into Live's user
// Remote Scripts folder, tells which version is there, replaces it with a
// newer one and removes it. Nothing is remembered: every answer is read from
// the file system at the time of the call.

// The script folder's name, and so the name Live lists among its control
// surfaces.
inline constexpr const char* scriptFolderName = "Tavrel";
inline constexpr const char* entryFileName = "Tavrel.py";
inline constexpr const char* manifestFileName = "tavrel-manifest.json";

// Setting (text): the application's resources folder. Unset, it is
// "share/tavrel" beside the folder of the running program, when that exists.
inline constexpr const char* resourcesSettingKey = "resourcesPath";

// Hidden folders in the Remote Scripts folder through which a copy passes
// before it takes the script's place, and an old copy on its way out. Live
// cannot load a folder of such a name; any left over are ours to clear.
inline constexpr std::string_view workPrefix = ".tavrel-script-";

class Outcome {
public:
    enum class Case { installed, failed };

    // The full path of the installed script folder.
    static Outcome installed(std::string path) { return {Case::installed, std::move(path)}; }
    // A finished sentence for the user.
    static Outcome failed(std::string sentence) { return {Case::failed, std::move(sentence)}; }

    Case kind() const { return case_; }
    bool succeeded() const { return case_ == Case::installed; }
    const std::string& text() const { return text_; }
    bool operator==(const Outcome&) const = default;

private:
    Outcome(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

// "Music/Ableton/User Library/Remote Scripts" under the home folder.
std::filesystem::path remoteScriptsFolder();
// The Remote Scripts folder + "Tavrel".
std::filesystem::path installedFolder();
// The application's resources folder; none when it has none.
std::optional<std::filesystem::path> resourcesFolder();
// The resources folder + "AbletonRemoteScript/Tavrel"; none without one.
std::optional<std::filesystem::path> bundledFolder();

// A manifest is in the installed folder. A "Tavrel" folder without one is
// someone else's and is never replaced or removed.
bool isInstalled();

// The whole number under "version" in the folder's manifest; none for no
// folder, a missing, unreadable or malformed manifest, or any other value.
std::optional<std::int64_t> manifestVersion(const std::optional<std::filesystem::path>& folder);
// The same from a manifest's bytes.
std::optional<std::int64_t> versionInManifest(std::string_view bytes);
std::optional<std::int64_t> installedVersion();  // none when not installed
std::optional<std::int64_t> bundledVersion();

// Copies the script folder at `source` into place. The copy is made in a
// hidden folder beside the installed one and then swapped in, so a failure
// part-way leaves whatever was installed before as it was.
Outcome install(const std::optional<std::filesystem::path>& source);

// Replaces an installed script by the one at `source` when both manifests
// give a version and the source's is greater. Never installs a script that is
// not there. True when it replaced it.
bool updateIfNewer(const std::optional<std::filesystem::path>& source);

// Removes the installed script; `installed` with the folder's path is the
// report that it is gone.
Outcome remove();

// Tests: the points where an operation touches the disk, each given the path
// it works on. A hook that returns an errno value makes that step fail as if
// the system had; 0 lets it go ahead. Empty to remove.
enum class Step {
    copyFile,   // one file into the staging folder (path: the source file)
    exchange,   // swapping the staged copy with the installed one
    moveAside,  // moving the installed copy away (when swapping is not possible)
    moveIn,     // moving the staged copy into place
    removeOld,  // removing the copy that was replaced
};
using StepHook = std::function<int(Step step, const std::filesystem::path& path)>;
void setStepHookForTests(StepHook hook);

}  // namespace tavrel::RemoteScriptInstaller
