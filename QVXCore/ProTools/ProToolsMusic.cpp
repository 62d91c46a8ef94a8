#include "QVXCore/ProTools/ProToolsMusic.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <system_error>

namespace tavrel::ProToolsMusic {

namespace fs = std::filesystem;

std::vector<FolderEntry> folderEntries(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return {};
        std::error_code dateError;
        const auto modified = fs::last_write_time(it->path(), dateError);
        entries.push_back({it->path(), dateError ? std::nullopt : std::optional(modified)});
    }
    if (ec) return {};
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.path.filename() < b.path.filename(); });
    return entries;
}

std::string lowercaseExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return Text::lowercased(extension);
}

namespace {

const ArrangementPicture::PTBlock* firstOfType(const std::vector<ArrangementPicture::PTBlock>& blocks, int type) {
    for (const auto& block : blocks) {
        if (block.contentType == type) return &block;
        if (const auto* inside = firstOfType(block.children, type)) return inside;
    }
    return nullptr;
}

}  // namespace

std::optional<double> tempoInBlocks(std::string_view decoded, const std::vector<ArrangementPicture::PTBlock>& blocks) {
    if (decoded.size() < 19 || decoded[17] != 0) return std::nullopt;
    const auto* block = firstOfType(blocks, tempoBlockType);
    if (!block) return std::nullopt;
    // A block from damaged data may point anywhere; read only inside the data.
    const auto size = static_cast<std::int64_t>(decoded.size());
    if (block->offset < 0 || block->offset > size - (tempoValueOffset + 8)) return std::nullopt;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(decoded[static_cast<std::size_t>(block->offset + tempoValueOffset + i)]);
    const double value = std::bit_cast<double>(bits);
    if (!std::isfinite(value) || value < lowestTempo || value > highestTempo) return std::nullopt;
    return value;
}

std::optional<double> tempoInData(std::string_view data) {
    const auto decoded = ArrangementPicture::decodedProToolsSession(data);
    if (!decoded) return std::nullopt;
    if (decoded->size() < 19 || (*decoded)[17] != 0) return std::nullopt;
    return tempoInBlocks(*decoded, ArrangementPicture::proToolsBlocks(*decoded));
}

std::optional<double> tempo(const fs::path& sessionFile) {
    const auto data = Files::read(sessionFile);
    if (!data) return std::nullopt;
    return tempoInData(*data);
}

std::vector<fs::path> audioFiles(const fs::path& sessionFile) {
    static const std::string_view audioExtensions[] = {"wav", "aif", "aiff", "bwf"};
    std::vector<FolderEntry> kept;
    for (auto& entry : folderEntries(sessionFile.parent_path() / "Audio Files")) {
        const auto extension = lowercaseExtension(entry.path);
        if (std::find(std::begin(audioExtensions), std::end(audioExtensions), extension) != std::end(audioExtensions))
            kept.push_back(std::move(entry));
    }
    // Unreadable dates (none) order below every real one.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return a.modified > b.modified; });
    std::vector<fs::path> files;
    files.reserve(kept.size());
    for (auto& entry : kept) files.push_back(std::move(entry.path));
    return files;
}

ClipNames clipNamesOfLanes(const std::vector<Lane>& lanes) {
    ClipNames names;
    for (const auto& lane : lanes) {
        auto& clips = names[Text::nfc(lane.name)];
        clips.insert(clips.end(), lane.clips.begin(), lane.clips.end());
    }
    return names;
}

namespace {

// The lanes of a session file's arrangement. The session reader does not
// know where lanes lie in decoded data yet, so no session gives any and the
// scan matches tracks by file names alone.
std::vector<Lane> sessionLanes([[maybe_unused]] std::string_view data) { return {}; }

// A text split into user-perceived characters after composing it, so names
// typed and names from the file system compare alike.
struct Characters {
    explicit Characters(std::string_view text) : text(Text::nfc(text)), parts(Text::characters(this->text)) {}
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;
    std::string text;
    std::vector<std::string_view> parts;

    bool beginsWith(const Characters& prefix) const {
        if (prefix.parts.size() > parts.size()) return false;
        return std::equal(prefix.parts.begin(), prefix.parts.end(), parts.begin());
    }
};

}  // namespace

ClipNames clipNamesByTrack(const fs::path& sessionFile) {
    const auto data = Files::read(sessionFile);
    if (!data) return {};
    return clipNamesOfLanes(sessionLanes(*data));
}

std::map<std::int64_t, fs::path> filesByTrack(const std::vector<Track>& tracks, const ClipNames& clipNames,
                                              const std::vector<fs::path>& files) {
    std::vector<std::unique_ptr<Characters>> bases;
    bases.reserve(files.size());
    for (const auto& file : files) bases.push_back(std::make_unique<Characters>(file.stem().string()));

    std::map<std::string, const std::vector<std::string>*> clipsByName;
    for (const auto& [name, clips] : clipNames) clipsByName.emplace(Text::nfc(name), &clips);

    std::map<std::int64_t, fs::path> matches;
    for (const auto& track : tracks) {
        if (track.name.empty()) continue;
        const Characters name(track.name);
        const Characters namePrefix(track.name + "_");
        std::vector<std::unique_ptr<Characters>> clips;
        if (const auto found = clipsByName.find(name.text); found != clipsByName.end())
            for (const auto& clip : *found->second)
                if (!clip.empty()) clips.push_back(std::make_unique<Characters>(clip));

        for (std::size_t i = 0; i < files.size(); ++i) {
            const Characters& base = *bases[i];
            const bool matched = base.beginsWith(namePrefix) || base.text == name.text ||
                                 std::any_of(clips.begin(), clips.end(), [&](const auto& clip) {
                                     return clip->beginsWith(base) || base.beginsWith(*clip);
                                 });
            if (matched) {
                matches[track.key] = files[i];
                break;
            }
        }
    }
    return matches;
}

}  // namespace tavrel::ProToolsMusic
