#include "QVXCore/ProTools/ProToolsStemPrep.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <system_error>

#include "Platform/System/Clock.h"
#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::ProToolsStemPrep {
namespace fs = std::filesystem;

namespace {

using Failure = PTSLClient::Failure;
template <class T>
using Outcome = PTSLClient::Result<T>;

constexpr int foldersOpenableFrom = 202406;
constexpr int selectionTries = 5;

std::string fileName(const fs::path& file) { return file.filename().string(); }

Failure fileSystemFailure(const std::error_code& error, const fs::path& path) {
    return Failure::local(fmt::format("{}: {}", path.string(), error.message()));
}

// Copies the bytes only: the copy gets fresh attributes and the default
// permissions, whatever the source carries.
bool copyData(const fs::path& from, const fs::path& to, int& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = errno;
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        error = errno;
        ::close(in);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                error = errno;
                ok = false;
                break;
            }
            done += put;
        }
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) ::unlink(to.c_str());
    return ok;
}

// The run's own folder under the system's temporary folder, made on first
// use with an unguessable name and removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    Outcome<fs::path> sub(const std::string& name) {
        if (path_.empty()) {
            // mkdtemp picks a name nobody can guess and makes the folder
            // only when nothing of that name exists, readable by us alone.
            std::string pattern = (Places::temporaryFolder() / "brisolt-prep-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                return std::unexpected(
                    fileSystemFailure(std::error_code(errno, std::generic_category()), fs::path(pattern).parent_path()));
            path_ = pattern;
        }
        return path_ / name;
    }

private:
    fs::path path_;
};

struct Batch {
    std::optional<std::string> group;
    std::vector<const StemPrep::Item*> stems;
};

std::optional<std::string> groupOf(const StemPrep::Item& stem) {
    if (!stem.folder || stem.folder->empty()) return std::nullopt;
    return stem.folder;
}

const PTTrack* firstNamed(const std::vector<PTTrack>& tracks, std::string_view name) {
    const auto it = std::ranges::find_if(tracks, [&](const PTTrack& t) { return t.name == name; });
    return it == tracks.end() ? nullptr : &*it;
}

// Pro Tools' own name for a new track whose file name it already holds:
// the name, a point and a number ("Kick.1").
bool isNumberedForm(const std::string& track, const std::string& base) {
    const std::string name = Text::nfc(track);
    const std::string stem = Text::nfc(base);
    if (name.size() < stem.size() + 2 || !name.starts_with(stem) || name[stem.size()] != '.') return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()) + 1, name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

class Placing {
public:
    Placing(ProTools& proTools, const EventHandler& onEvent, const Placements& placements)
        : pt_(proTools), onEvent_(onEvent), placements_(placements) {}

    Result result;

    const Placement* placementOf(const StemPrep::Item& stem) const {
        const auto it = placements_.find(stem.file);
        return it == placements_.end() ? nullptr : &it->second;
    }

    void emit(const StemPrep::Item& stem, const Event& event) const {
        if (onEvent_) onEvent_(stem, event);
    }

    // Whether the stem ended up on its placement's track.
    bool ontoRoute(int n, const StemPrep::Item& stem, const Placement& placement) {
        emit(stem, Event::goingIn());
        auto placed = placeOnto(n, stem, placement);
        if (placed) return true;
        result.problems.push_back(fmt::format("{} couldn't go on {} ({}); it came in on a track of its own.",
                                              fileName(stem.file), *placement.onto, placed.error().description()));
        return false;
    }

    // False when Pro Tools made fewer tracks than asked: it takes no more.
    Outcome<bool> newTrackRoute(int n, const Batch& batch) {
        auto before = pt_.tracks();
        if (!before) return std::unexpected(before.error());

        if (batch.group) {
            if (auto chosen = selectInFolder(*batch.group); !chosen) return std::unexpected(chosen.error());
        } else if (auto chosen = selectTopLevel(); !chosen) {
            return std::unexpected(chosen.error());
        }

        for (const auto* stem : batch.stems) emit(*stem, Event::goingIn());
        std::optional<std::int64_t> position;
        if (batch.stems.size() == 1)
            if (const auto* placement = placementOf(*batch.stems.front())) position = placement->at;

        std::vector<fs::path> files;
        for (const auto* stem : batch.stems) files.push_back(stem->file);
        auto folder = scratch_.sub(std::to_string(n));
        if (!folder) return std::unexpected(folder.error());
        auto copies = copyForImport(files, *folder);
        if (!copies) return std::unexpected(copies.error());
        if (auto imported = pt_.importAudio(paths(*copies), position.value_or(0), !position); !imported)
            return std::unexpected(imported.error());

        auto after = pt_.tracks();
        if (!after) return std::unexpected(after.error());
        const std::vector<PTTrack> fresh = newTracks(*before, *after);
        const auto chosen = matchTracks(*copies, fresh, hasAllIds(*before) && hasAllIds(*after));
        const bool tooFew = fresh.size() < batch.stems.size();
        for (std::size_t i = 0; i < batch.stems.size(); ++i) {
            const StemPrep::Item& stem = *batch.stems[i];
            const PTTrack* track = chosen[i];
            if (!track) {
                if (tooFew) {
                    ++result.leftOut;
                    emit(stem, Event::overLimit());
                } else {
                    result.problems.push_back(fmt::format("{}: no new track found for it.", fileName(stem.file)));
                    emit(stem, Event::failed());
                }
                continue;
            }
            if (!Text::canonicallyEqual(track->name, stem.name)) {
                auto renamed = pt_.renameTrack(track->name, stem.name);
                if (!renamed || !*renamed) {
                    result.problems.push_back(fmt::format("{} could not be renamed to {}.", track->name, stem.name));
                    emit(stem, Event::failed());
                    continue;
                }
            }
            result.made.push_back(stem.name);
            if (const auto* placement = placementOf(stem); placement && !placement->pieces.empty())
                placePieces(n, stem, *placement);
            emit(stem, Event::inTrack(track->parentFolder));
        }

        if (batch.group) noteLastInFolder(*batch.group);
        return !tooFew;
    }

    void leaveOut(const Batch& batch) {
        for (const auto* stem : batch.stems) {
            ++result.leftOut;
            emit(*stem, Event::overLimit());
        }
    }

    // Closes what the run opened; an error changes nothing now.
    void closeOpened() {
        if (opened_.empty()) return;
        (void)pt_.setTrackOpen(opened_, false);
        opened_.clear();
    }

private:
    static std::vector<std::string> paths(const std::vector<fs::path>& files) {
        std::vector<std::string> out;
        for (const auto& f : files) out.push_back(f.string());
        return out;
    }

    Outcome<void> placeOnto(int n, const StemPrep::Item& stem, const Placement& placement) {
        std::vector<fs::path> files{stem.file};
        for (const auto& piece : placement.pieces) files.push_back(piece.file);
        auto folder = scratch_.sub(fmt::format("{}-onto", n));
        if (!folder) return std::unexpected(folder.error());
        auto copies = copyForImport(files, *folder);
        if (!copies) return std::unexpected(copies.error());
        auto clips = pt_.importToClipList(paths(*copies));
        if (!clips) return std::unexpected(clips.error());

        const std::string& track = *placement.onto;
        for (std::size_t i = 0; i < copies->size(); ++i) {
            const auto ids = clips->find(fileName((*copies)[i]));
            if (ids == clips->end() || ids->second.empty())
                return std::unexpected(Failure::wire("no clip for " + fileName(files[i])));
            const std::int64_t at = i == 0 ? placement.at.value_or(0) : placement.pieces[i - 1].at;
            if (auto spotted = pt_.spotClips(ids->second, track, at); !spotted) return std::unexpected(spotted.error());
        }
        result.made.push_back(track);
        // The stem is on its track now: a track list that cannot be read
        // only leaves its folder unknown.
        std::optional<std::string> parent;
        if (auto listed = pt_.tracks())
            if (const auto* t = firstNamed(*listed, track)) parent = t->parentFolder;
        emit(stem, Event::inTrack(parent));
        return {};
    }

    Outcome<void> selectInFolder(const std::string& group) {
        const auto& client = *pt_.client();
        if (client.serverVersion > 0 && client.release && *client.release >= foldersOpenableFrom) {
            auto listed = pt_.tracks();
            if (!listed) return std::unexpected(listed.error());
            if (const auto* folder = firstNamed(*listed, group); folder && folder->isOpen == false) {
                if (auto opened = pt_.setTrackOpen({group}, true); !opened) return std::unexpected(opened.error());
                if (std::ranges::find(opened_, group) == opened_.end()) opened_.push_back(group);
            }
        }

        const auto last = lastInFolder_.find(group);
        const std::string target = last != lastInFolder_.end() ? last->second : group;
        Json::Value body = Json::Value::object();
        body["track_names"] = Json::Value::array({target});
        body["selection_mode"] = "SM_Replace";
        body["pagination_request"] = Json::Value{{"limit", 100}, {"offset", 0}};
        for (int attempt = 0; attempt < selectionTries; ++attempt) {
            if (attempt > 0) platform::clock().sleep(platform::Seconds(1));
            if (auto sent = pt_.client()->call(PTSLCommand::selectTracksByName, body); !sent)
                return std::unexpected(sent.error());
            auto listed = pt_.tracks();
            if (!listed) return std::unexpected(listed.error());
            if (const auto* t = firstNamed(*listed, target); t && t->isSelected == true) return {};
        }
        result.problems.push_back(fmt::format("{} couldn't be selected; its stems may land outside it.", group));
        return {};
    }

    // Pro Tools puts new tracks after the selected one: the last top-level
    // track that is no folder, else the last top-level track of any kind.
    Outcome<void> selectTopLevel() {
        for (const bool anyKind : {false, true}) {
            auto listed = pt_.tracks();
            if (!listed) return std::unexpected(listed.error());
            for (auto it = listed->rbegin(); it != listed->rend(); ++it) {
                if (it->parentFolder || (!anyKind && it->isFolder())) continue;
                if (auto selected = pt_.selectTracks({it->name}); !selected) return std::unexpected(selected.error());
                return {};
            }
        }
        return {};
    }

    static bool hasAllIds(const std::vector<PTTrack>& tracks) {
        return std::ranges::none_of(tracks, [](const PTTrack& t) { return t.id.empty(); });
    }

    // The tracks the import made, in list order (the order of the files):
    // those whose id was not there before. A track without an id counts as
    // new when its name occurs more often than it did before.
    static std::vector<PTTrack> newTracks(const std::vector<PTTrack>& before, const std::vector<PTTrack>& after) {
        std::set<std::string> oldIds;
        std::map<std::string, int> oldNames;
        for (const auto& t : before) {
            if (!t.id.empty()) oldIds.insert(t.id);
            else ++oldNames[Text::nfc(t.name)];
        }
        std::vector<PTTrack> fresh;
        for (const auto& t : after) {
            if (t.isFolder()) continue;
            if (!t.id.empty()) {
                if (!oldIds.contains(t.id)) fresh.push_back(t);
            } else if (int& left = oldNames[Text::nfc(t.name)]; left > 0) {
                --left;
            } else {
                fresh.push_back(t);
            }
        }
        return fresh;
    }

    // Each stem's new track. With ids Pro Tools made one track per file in
    // the order given, whatever it called them (cut short, characters
    // swapped, numbered), so the new tracks go to the stems in turn; when
    // the import stopped early, the first files are the ones that came in.
    // Without ids only names can tell: first the track named exactly after
    // the copy, then the one Pro Tools numbered because that name was taken.
    // A track goes to one stem only, and a longer name that merely starts
    // the same ("Kick Top" for "Kick") is never taken.
    static std::vector<const PTTrack*> matchTracks(const std::vector<fs::path>& copies,
                                                   const std::vector<PTTrack>& fresh, bool byId) {
        std::vector<const PTTrack*> chosen(copies.size(), nullptr);
        if (byId) {
            for (std::size_t i = 0; i < copies.size() && i < fresh.size(); ++i) chosen[i] = &fresh[i];
            return chosen;
        }
        std::vector<bool> taken(fresh.size(), false);
        const auto pick = [&](auto&& fits) {
            for (std::size_t i = 0; i < copies.size(); ++i) {
                if (chosen[i]) continue;
                const std::string base = copies[i].stem().string();
                for (std::size_t j = 0; j < fresh.size(); ++j) {
                    if (taken[j] || !fits(fresh[j].name, base)) continue;
                    taken[j] = true;
                    chosen[i] = &fresh[j];
                    break;
                }
            }
        };
        pick([](const std::string& name, const std::string& base) { return Text::canonicallyEqual(name, base); });
        pick(isNumberedForm);
        return chosen;
    }

    void placePieces(int n, const StemPrep::Item& stem, const Placement& placement) {
        auto placed = [&]() -> Outcome<void> {
            std::vector<fs::path> files;
            for (const auto& piece : placement.pieces) files.push_back(piece.file);
            auto folder = scratch_.sub(fmt::format("{}-pieces", n));
            if (!folder) return std::unexpected(folder.error());
            auto copies = copyForImport(files, *folder);
            if (!copies) return std::unexpected(copies.error());
            auto clips = pt_.importToClipList(paths(*copies));
            if (!clips) return std::unexpected(clips.error());
            for (std::size_t i = 0; i < copies->size(); ++i) {
                const auto ids = clips->find(fileName((*copies)[i]));
                if (ids == clips->end() || ids->second.empty())
                    return std::unexpected(Failure::wire("no clip for " + fileName(files[i])));
                if (auto spotted = pt_.spotClips(ids->second, stem.name, placement.pieces[i].at); !spotted)
                    return std::unexpected(spotted.error());
            }
            return {};
        }();
        if (placed) return;

        const std::string kept = placed.error().description();
        if (placement.whole && placeWhole(n, stem, *placement.whole)) {
            result.problems.push_back(fmt::format("{}: silence left in ({}).", stem.name, kept));
            return;
        }
        result.problems.push_back(fmt::format("{}: only its first stretch came in ({}).", stem.name, kept));
    }

    bool placeWhole(int n, const StemPrep::Item& stem, const fs::path& whole) {
        auto folder = scratch_.sub(fmt::format("{}-whole", n));
        if (!folder) return false;
        auto copies = copyForImport({whole}, *folder);
        if (!copies) return false;
        auto clips = pt_.importToClipList(paths(*copies));
        if (!clips) return false;
        const auto ids = clips->find(fileName(copies->front()));
        if (ids == clips->end() || ids->second.empty()) return false;
        return pt_.spotClips(ids->second, stem.name, 0).has_value();
    }

    // Later stems of the folder go after the last of its tracks made so far.
    void noteLastInFolder(const std::string& group) {
        auto listed = pt_.tracks();
        if (!listed) return;
        const PTTrack* last = nullptr;
        for (const auto& t : *listed) {
            if (t.parentFolder != group || std::ranges::find(result.made, t.name) == result.made.end()) continue;
            if (!last || t.index > last->index) last = &t;
        }
        if (last) lastInFolder_[group] = last->name;
    }

    ProTools& pt_;
    const EventHandler& onEvent_;
    const Placements& placements_;
    std::map<std::string, std::string> lastInFolder_;
    std::vector<std::string> opened_;
    ScratchFolder scratch_;
};

std::vector<Batch> batches(const std::vector<StemPrep::Item>& stems, bool oneByOne, const Placements& placements) {
    std::vector<Batch> out;
    const auto alone = [&](const StemPrep::Item& stem) {
        return placements.contains(stem.file) || isPairSide(stem.file);
    };
    for (const auto& stem : stems) {
        const bool joins = !oneByOne && !alone(stem) && !out.empty() && out.back().group == groupOf(stem) &&
                           std::ranges::none_of(out.back().stems, [&](const auto* s) { return alone(*s); });
        if (joins)
            out.back().stems.push_back(&stem);
        else
            out.push_back({groupOf(stem), {&stem}});
    }
    return out;
}

}  // namespace

bool isPairSide(const fs::path& file) {
    const std::string name = Text::lowercased(file.stem().string());
    static const Text::Regex word(R"([\p{L}\p{N}]+)");
    for (const auto& match : word.searchAll(name)) {
        const std::string_view w = std::string_view(name).substr(match.begin, match.end - match.begin);
        if (w == "l" || w == "r" || w == "left" || w == "right") return true;
    }
    return false;
}

PTSLClient::Result<std::vector<fs::path>> copyForImport(const std::vector<fs::path>& files, const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::unexpected(fileSystemFailure(error, folder));

    std::set<std::string> used;
    std::vector<fs::path> copies;
    for (const auto& file : files) {
        // A second file of the same name gets a numbered one of its own.
        std::string name = fileName(file);
        for (int n = 2; used.contains(Text::nfc(name)); ++n)
            name = fmt::format("{} {}{}", file.stem().string(), n, file.extension().string());
        used.insert(Text::nfc(name));

        const fs::path copy = folder / name;
        int errorNumber = 0;
        if (!copyData(file, copy, errorNumber))
            return std::unexpected(Failure::local(
                fmt::format("{} couldn't be copied for Pro Tools (errno {}).", fileName(file), errorNumber)));
        copies.push_back(copy);
    }
    return copies;
}

PTSLClient::Result<Result> run(const std::vector<StemPrep::Item>& stems, ProTools& proTools,
                               const EventHandler& onEvent, const StopTest& shouldStop, bool oneByOne,
                               const Placements& placements) {
    const auto planned = batches(stems, oneByOne, placements);
    Placing placing(proTools, onEvent, placements);

    auto placed = [&]() -> PTSLClient::Result<void> {
        for (std::size_t n = 0; n < planned.size(); ++n) {
            if (shouldStop && shouldStop()) {
                placing.result.stopped = true;
                return {};
            }
            const Batch& batch = planned[n];
            const int number = static_cast<int>(n);
            if (batch.stems.size() == 1) {
                const Placement* placement = placing.placementOf(*batch.stems.front());
                if (placement && placement->onto && placing.ontoRoute(number, *batch.stems.front(), *placement))
                    continue;
            }
            auto more = placing.newTrackRoute(number, batch);
            if (!more) return std::unexpected(more.error());
            if (!*more) {
                for (std::size_t later = n + 1; later < planned.size(); ++later) placing.leaveOut(planned[later]);
                return {};
            }
        }
        return {};
    }();

    placing.closeOpened();
    if (!placed) return std::unexpected(placed.error());
    return std::move(placing.result);
}

}  // namespace tavrel::ProToolsStemPrep
