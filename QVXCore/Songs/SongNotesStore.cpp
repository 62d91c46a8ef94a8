#include "QVXCore/Songs/SongNotesStore.h"

#include <functional>

namespace tavrel {

std::vector<std::filesystem::path> SongNotesStore::projects() const {
    if (const auto* sidecar = std::get_if<Sidecar>(&value_)) return sidecar->projects;
    if (const auto* both = std::get_if<Both>(&value_)) return both->projects;
    return {};
}

std::optional<std::string> SongNotesStore::songID() const {
    if (const auto* server = std::get_if<Server>(&value_)) return server->songID;
    if (const auto* both = std::get_if<Both>(&value_)) return both->songID;
    return std::nullopt;
}

std::optional<std::string> SongNotesStore::appKey() const {
    if (const auto* app = std::get_if<App>(&value_)) return app->key;
    return std::nullopt;
}

bool SongNotesStore::keepsLocally() const {
    if (std::holds_alternative<App>(value_)) return true;
    if (std::holds_alternative<Server>(value_)) return false;
    return !projects().empty();
}

std::size_t SongNotesStore::hash() const {
    std::size_t seed = value_.index();
    const auto combine = [&](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    const auto hashProjects = [&](const std::vector<std::filesystem::path>& projects) {
        combine(projects.size());
        for (const auto& project : projects) combine(std::filesystem::hash_value(project));
    };
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, Sidecar>) hashProjects(payload.projects);
            else if constexpr (std::is_same_v<T, Server>) combine(std::hash<std::string>{}(payload.songID));
            else if constexpr (std::is_same_v<T, Both>) {
                hashProjects(payload.projects);
                combine(std::hash<std::string>{}(payload.songID));
            } else combine(std::hash<std::string>{}(payload.key));
        },
        value_);
    return seed;
}

}  // namespace tavrel
