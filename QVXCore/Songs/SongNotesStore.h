#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrel {

// Where one song's notes live: beside its projects, with the song on the
// song drive, both, or in the application under a key.
class SongNotesStore {
public:
    struct Sidecar {
        std::vector<std::filesystem::path> projects;
        bool operator==(const Sidecar&) const = default;
    };
    struct Server {
        std::string songID;
        bool operator==(const Server&) const = default;
    };
    struct Both {
        std::vector<std::filesystem::path> projects;
        std::string songID;
        bool operator==(const Both&) const = default;
    };
    struct App {
        std::string key;
        bool operator==(const App&) const = default;
    };
    using Value = std::variant<Sidecar, Server, Both, App>;

    explicit SongNotesStore(Value value) : value_(std::move(value)) {}
    static SongNotesStore sidecar(std::vector<std::filesystem::path> projects) { return SongNotesStore(Value(Sidecar{std::move(projects)})); }
    static SongNotesStore server(std::string songID) { return SongNotesStore(Value(Server{std::move(songID)})); }
    static SongNotesStore both(std::vector<std::filesystem::path> projects, std::string songID) {
        return SongNotesStore(Value(Both{std::move(projects), std::move(songID)}));
    }
    static SongNotesStore app(std::string key) { return SongNotesStore(Value(App{std::move(key)})); }

    const Value& value() const { return value_; }
    bool operator==(const SongNotesStore&) const = default;

    std::vector<std::filesystem::path> projects() const;
    std::optional<std::string> songID() const;
    std::optional<std::string> appKey() const;
    bool keepsLocally() const;
    // The case (0 to 3), then the payload.
    std::size_t hash() const;

private:
    Value value_;
};

}  // namespace tavrel

template <>
struct std::hash<tavrel::SongNotesStore> {
    std::size_t operator()(const tavrel::SongNotesStore& store) const { return store.hash(); }
};
