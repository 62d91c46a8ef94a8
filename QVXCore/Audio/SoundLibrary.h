#pragma once

#include "QVXCore/Audio/SoundItem.h"
#include "QVXCore/Support/SerialQueue.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The sound library's three files, "index.json", "sources.json" and
// "favorites.json", in one folder. Every read and write runs on the queue
// "qvx.soundlibrarystore" and the caller waits for it; reads fall back to
// an empty value and failed writes leave the old file, silently.
class SoundLibraryStore {
public:
    // Places::projectSupport()/"Sounds" when no folder is given; the folder
    // is made (a failure is ignored).
    explicit SoundLibraryStore(std::optional<std::filesystem::path> directory = std::nullopt);

    const std::filesystem::path& directory() const { return directory_; }

    std::vector<std::string> sources();
    void setSources(const std::vector<std::string>& paths);
    std::set<std::string> favorites();
    void setFavorites(const std::set<std::string>& ids);
    std::vector<SoundItem> load();
    void save(const std::vector<SoundItem>& items);

    // The readers of the files' bytes, for the store and its fuzz target.
    static std::optional<std::vector<SoundItem>> decodeIndex(std::string_view bytes);
    static std::optional<std::vector<std::string>> decodeTexts(std::string_view bytes);
    static std::string encodeIndex(const std::vector<SoundItem>& items);

private:
    std::filesystem::path directory_;
    std::unique_ptr<SerialQueue> queue_;
};

namespace SoundLibraryIndexer {

using Progress = std::function<void(int count)>;
using ShouldStop = std::function<bool()>;

// Walks the folder for audio, MIDI and preset files (hidden files and
// packages left out) and makes an item of each. An item of `previous` with
// the same path, date and size is kept as it was, its tempo and key read
// again from its name. Progress is told every 250 items.
std::vector<SoundItem> scan(const std::filesystem::path& root, const std::map<std::string, SoundItem>& previous,
                            bool measure, const Progress& progress, const ShouldStop& shouldStop);
// The item of one audio file dropped in (pack "dropped"); none for anything
// that is not readable audio.
std::optional<SoundItem> item(const std::filesystem::path& file);
SoundItem makeItem(const std::filesystem::path& file, const std::filesystem::path& root,
                   const std::string& extension, int64_t bytes, platform::WallTime modified, bool measure);
// The role a folder's name (or its singular) gives; unknown when none.
TrackRole roleFromFolder(std::string_view folder);

}  // namespace SoundLibraryIndexer

}  // namespace tavrel
