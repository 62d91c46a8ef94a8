#include "QVXCore/Audio/SoundLibrary.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/Naming/NameTokenizer.h"
#include "QVXCore/Naming/TrackClassifier.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <sys/stat.h>

#include <chrono>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

// The index of a large library stays well below this.
constexpr std::uintmax_t fileLimit = 256u << 20;

std::optional<std::string> readFile(const fs::path& path) { return Files::read(path, fileLimit); }

struct FileValues {
    bool directory = false;
    int64_t bytes = 0;
    platform::WallTime modified = platform::WallTime::min();
};

std::optional<FileValues> valuesOf(const fs::path& path) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    FileValues values;
    values.directory = S_ISDIR(info.st_mode);
    values.bytes = static_cast<int64_t>(info.st_size);
    using namespace std::chrono;
    values.modified = platform::WallTime{duration_cast<platform::WallTime::duration>(
        seconds{info.st_mtim.tv_sec} + nanoseconds{info.st_mtim.tv_nsec})};
    return values;
}

std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return Text::lowercased(extension);
}

}  // namespace

SoundLibraryStore::SoundLibraryStore(std::optional<fs::path> directory)
    : directory_(directory ? *directory : Places::projectSupport() / "Sounds"),
      queue_(std::make_unique<SerialQueue>("qvx.soundlibrarystore")) {
    std::error_code ec;
    fs::create_directories(directory_, ec);
}

std::optional<std::vector<SoundItem>> SoundLibraryStore::decodeIndex(std::string_view bytes) {
    auto json = Json::parse(bytes);
    if (!json || !json->is_array()) return std::nullopt;
    try {
        return json->get<std::vector<SoundItem>>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> SoundLibraryStore::decodeTexts(std::string_view bytes) {
    auto json = Json::parse(bytes);
    if (!json || !json->is_array()) return std::nullopt;
    try {
        return json->get<std::vector<std::string>>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string SoundLibraryStore::encodeIndex(const std::vector<SoundItem>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ',';
        text += encodeItem(items[i]);
    }
    return text + "]";
}

std::vector<std::string> SoundLibraryStore::sources() {
    return queue_->sync([this] {
        auto bytes = readFile(directory_ / "sources.json");
        auto texts = bytes ? decodeTexts(*bytes) : std::nullopt;
        return texts.value_or(std::vector<std::string>{});
    });
}

void SoundLibraryStore::setSources(const std::vector<std::string>& paths) {
    queue_->sync([&] { (void)Files::writeAtomically(directory_ / "sources.json", Json::dump(Json::Value(paths))); });
}

std::set<std::string> SoundLibraryStore::favorites() {
    return queue_->sync([this] {
        auto bytes = readFile(directory_ / "favorites.json");
        auto texts = bytes ? decodeTexts(*bytes) : std::nullopt;
        return texts ? std::set<std::string>(texts->begin(), texts->end()) : std::set<std::string>{};
    });
}

void SoundLibraryStore::setFavorites(const std::set<std::string>& ids) {
    queue_->sync([&] {
        (void)Files::writeAtomically(directory_ / "favorites.json",
                                     Json::dump(Json::Value(std::vector<std::string>(ids.begin(), ids.end()))));
    });
}

std::vector<SoundItem> SoundLibraryStore::load() {
    return queue_->sync([this] {
        auto bytes = readFile(directory_ / "index.json");
        auto items = bytes ? decodeIndex(*bytes) : std::nullopt;
        return items.value_or(std::vector<SoundItem>{});
    });
}

void SoundLibraryStore::save(const std::vector<SoundItem>& items) {
    queue_->sync([&] { (void)Files::writeAtomically(directory_ / "index.json", encodeIndex(items)); });
}

namespace SoundLibraryIndexer {

TrackRole roleFromFolder(std::string_view folder) {
    std::string singular;
    for (const auto& word : Text::Regex("[^ ]+").searchAll(folder)) {
        std::string part(folder.substr(word.begin, word.end - word.begin));
        const std::string lower = Text::lowercased(part);
        if (Text::characterCount(part) > 3 && lower.ends_with("s") && !lower.ends_with("ss")) part.pop_back();
        if (!singular.empty()) singular += ' ';
        singular += part;
    }
    for (const std::string& text : {std::string(folder), singular}) {
        const TrackRole role = TrackClassifier::classify(text).role;
        if (role != TrackRole::unknown && role != TrackRole::folder && role != TrackRole::bus) return role;
    }
    return TrackRole::unknown;
}

SoundItem makeItem(const fs::path& file, const fs::path& root, const std::string& extension, int64_t bytes,
                   platform::WallTime modified, bool measure) {
    const fs::path standardFile = file.lexically_normal();
    const fs::path standardRoot = root.lexically_normal();
    std::vector<std::string> fileParts, rootParts;
    for (const auto& part : standardFile)
        if (!part.empty()) fileParts.push_back(part.string());
    for (const auto& part : standardRoot)
        if (!part.empty()) rootParts.push_back(part.string());

    std::vector<std::string> folders;
    bool below = fileParts.size() > rootParts.size();
    for (std::size_t i = 0; below && i < rootParts.size(); ++i) below = fileParts[i] == rootParts[i];
    if (below)
        for (std::size_t i = rootParts.size(); i + 1 < fileParts.size(); ++i) folders.push_back(fileParts[i]);

    const std::string name = file.stem().string();
    std::string pack = folders.empty() ? standardRoot.filename().string() : folders.front();
    if (pack.empty() && !rootParts.empty()) pack = rootParts.back();

    const auto words = NameTokenizer::standard().tokenize(name);
    TrackRole role = TrackClassifier::classify(name).role;
    for (auto folder = folders.rbegin(); role == TrackRole::unknown && folder != folders.rend(); ++folder)
        role = roleFromFolder(*folder);

    std::optional<double> duration;
    if (measure && audioExtensions().contains(extension)) {
        if (auto audio = platform::AudioFile::open(file); audio && audio->sampleRate() > 0)
            duration = static_cast<double>(audio->length()) / audio->sampleRate();
    }

    SoundKind kind = SoundKind::oneShot;
    if (midiExtensions().contains(extension)) {
        kind = SoundKind::midi;
    } else if (presetFormats().contains(extension)) {
        kind = SoundKind::preset;
    } else {
        kind = audioKind(name, folders, words.detectedTempo, duration);
    }
    return SoundItem(standardFile.string(), name, extension, pack, kind, role, words.detectedTempo,
                     words.detectedKey, duration, bytes, modified);
}

std::vector<SoundItem> scan(const fs::path& root, const std::map<std::string, SoundItem>& previous, bool measure,
                            const Progress& progress, const ShouldStop& shouldStop) {
    std::vector<SoundItem> items;
    std::error_code ec;
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, ec);
    if (ec) return items;
    const fs::recursive_directory_iterator end;
    for (; walk != end; walk.increment(ec)) {
        if (ec) break;
        if (shouldStop && shouldStop()) return items;
        const fs::path path = walk->path();
        const std::string leaf = path.filename().string();
        // Hidden entries, AppleDouble files among them, are neither items nor entered.
        if (leaf.starts_with(".")) {
            if (walk->is_directory(ec)) walk.disable_recursion_pending();
            continue;
        }
        const std::string extension = lowerExtension(path);
        const auto values = valuesOf(path);
        const bool directory = values && values->directory;
        if (directory) {
            if (packageExtensions().contains(extension)) {
                walk.disable_recursion_pending();
                continue;
            }
            if (!presetFormats().contains(extension)) continue;
            walk.disable_recursion_pending();  // a preset kept as a folder
        } else if (!audioExtensions().contains(extension) && !midiExtensions().contains(extension) &&
                   !presetFormats().contains(extension)) {
            continue;
        }
        const platform::WallTime modified = values ? values->modified : platform::WallTime::min();
        const int64_t bytes = values ? values->bytes : 0;
        const std::string key = path.lexically_normal().string();
        auto known = previous.find(key);
        if (known != previous.end() && known->second.modified == modified && known->second.bytes == bytes) {
            SoundItem reused = known->second;
            const auto words = NameTokenizer::standard().tokenize(reused.name);
            reused.tempo = words.detectedTempo;
            reused.key = words.detectedKey;
            items.push_back(std::move(reused));
        } else {
            items.push_back(makeItem(path, root, extension, bytes, modified, measure));
        }
        if (progress && items.size() % 250 == 0) progress(static_cast<int>(items.size()));
    }
    return items;
}

std::optional<SoundItem> item(const fs::path& file) {
    const std::string extension = lowerExtension(file);
    if (!audioExtensions().contains(extension)) return std::nullopt;
    const auto values = valuesOf(file);
    if (!values || values->directory) return std::nullopt;
    SoundItem made = makeItem(file, file.parent_path(), extension, values->bytes, values->modified, true);
    if (!made.duration) return std::nullopt;
    made.pack = "dropped";
    return made;
}

}  // namespace SoundLibraryIndexer

}  // namespace tavrel
