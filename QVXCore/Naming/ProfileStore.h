#pragma once

#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Support/SerialQueue.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Keeps the user's own naming profiles, one file per profile in one folder,
// lists them with the built-in ones, and turns profiles into bytes and back
// for sharing. Every read and write of the folder runs on the serial queue
// "qvx.profilestore"; callers wait. No state beyond the folder: every
// listing reads it again.
class ProfileStore {
public:
    // "qvxprofile": profile files and exported profiles.
    static constexpr std::string_view fileExtension = "qvxprofile";
    static constexpr std::string_view queueLabel = "qvx.profilestore";

    // Why an import was refused.
    class ImportError {
    public:
        enum class Kind { unknownTokens, unreadable };

        static ImportError unknownTokens(std::vector<std::string> tokens);
        static ImportError unreadable();

        Kind kind() const { return kind_; }
        // The unknown placeholders in order of appearance (unknownTokens only).
        const std::vector<std::string>& tokens() const { return tokens_; }
        // The sentence the user sees.
        std::string message() const;

        friend bool operator==(const ImportError&, const ImportError&) = default;

    private:
        ImportError(Kind kind, std::vector<std::string> tokens) : kind_(kind), tokens_(std::move(tokens)) {}
        Kind kind_;
        std::vector<std::string> tokens_;
    };

    // The folder, unless one is named: Places::projectSupport()/"Profiles".
    // Creates it with missing parents; a failure is ignored (saves report it).
    explicit ProfileStore(std::optional<std::filesystem::path> folder = std::nullopt);
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    static std::filesystem::path defaultFolder();
    // The folder runs under check flags use so they never touch the user's
    // profiles: temporaryFolder()/"qvx-check-profiles-<pid>".
    static std::filesystem::path checkFolder();

    const std::filesystem::path& directory() const { return directory_; }
    // The file a profile is saved in: "<ID>.qvxprofile" in the folder.
    std::filesystem::path fileFor(const NamingProfile::ID& id) const;

    // What the picker shows: the built-in profiles not shadowed by a saved
    // one of the same name (ignoring case), in template order, then the
    // saved profiles sorted by name in code-point order.
    std::vector<NamingProfile> allProfiles() const;
    // One per name ignoring case, the newest file winning; no order promised.
    std::vector<NamingProfile> savedProfiles() const;

    // Writes the profile's file atomically, replacing any of the same id.
    // A profile that would not load back (maxLength outside its bounds) is
    // refused rather than written.
    std::expected<std::filesystem::path, std::string> save(const NamingProfile& profile) const;
    // Removes every file holding the profile's id: its own file and any
    // copy placed in the folder by hand under another name. Nothing to
    // remove is fine; a removal that fails is reported.
    std::expected<void, std::string> remove(const NamingProfile& profile) const;

    // The profile's file bytes with a fresh random id. Touches no file.
    std::expected<std::string, std::string> exportData(const NamingProfile& profile) const;
    // Decodes, refuses unknown placeholders, gives a fresh id and a name no
    // saved profile has (" (imported)", " (imported 2)", ...). Does not save.
    std::expected<NamingProfile, ImportError> importProfile(std::string_view bytes) const;

private:
    std::vector<NamingProfile> loadSaved() const;  // runs on the queue

    std::filesystem::path directory_;
    mutable SerialQueue queue_;
};

}  // namespace tavrel
