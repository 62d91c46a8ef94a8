#include "QVXCore/Naming/ProfileStore.h"

#include "QVXCore/Naming/NameFormat.h"
#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

// A profile file is a few kilobytes; a learned dictionary grows by one short
// entry per correction. Anything far larger is not one of ours.
constexpr std::uintmax_t maximumProfileFileSize = std::uintmax_t(4) << 20;

// Names compared as the store compares them: canonical form, small letters.
std::string nameKey(std::string_view name) { return Text::lowercased(Text::nfc(name)); }

std::string quotedName(std::string_view name) { return "\u201c" + std::string(name) + "\u201d"; }

// The folder's profile files, sorted by file name so that "the first one
// met" is the same on every listing.
std::expected<std::vector<fs::path>, std::error_code> profileFiles(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::unexpected(ec);
    std::vector<fs::path> files;
    const std::string extension = "." + std::string(ProfileStore::fileExtension);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::unexpected(ec);
        if (it->path().extension() == extension) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

std::optional<NamingProfile> readProfile(const fs::path& file) {
    auto bytes = Files::read(file, maximumProfileFileSize);
    if (!bytes) return std::nullopt;
    return NamingProfile::decode(*bytes);
}

std::string maxLengthProblem(const NamingProfile& profile) {
    return fmt::format("its longest name must be {} to {} characters, not {}", NamingProfile::minimumMaxLength,
                       NamingProfile::maximumMaxLength, profile.maxLength);
}

}  // namespace

// MARK: ImportError

ProfileStore::ImportError ProfileStore::ImportError::unknownTokens(std::vector<std::string> tokens) {
    return ImportError(Kind::unknownTokens, std::move(tokens));
}

ProfileStore::ImportError ProfileStore::ImportError::unreadable() { return ImportError(Kind::unreadable, {}); }

std::string ProfileStore::ImportError::message() const {
    switch (kind_) {
        case Kind::unknownTokens:
        {
            std::string sentence = "This profile uses ";
            for (std::size_t i = 0; i < tokens_.size(); ++i) sentence += (i ? ", " : "") + tokens_[i];
            return sentence + ", which this version does " +
                   "not understand. Update the app, or edit the profile before using it.";
        }
        case Kind::unreadable:
            break;
    }
    return "That file is not a naming profile.";
}

// MARK: Store

ProfileStore::ProfileStore(std::optional<fs::path> folder)
    : directory_(folder ? std::move(*folder) : defaultFolder()), queue_(std::string(queueLabel)) {
    queue_.sync([this] {
        std::error_code ec;
        fs::create_directories(directory_, ec);  // saves report their own error
    });
}

fs::path ProfileStore::defaultFolder() { return Places::projectSupport() / "Profiles"; }

fs::path ProfileStore::checkFolder() {
    return Places::temporaryFolder() / ("qvx-check-profiles-" + std::to_string(::getpid()));
}

fs::path ProfileStore::fileFor(const NamingProfile::ID& id) const {
    return directory_ / (id.string() + "." + std::string(fileExtension));
}

std::vector<NamingProfile> ProfileStore::loadSaved() const {
    auto files = profileFiles(directory_);
    if (!files) return {};

    std::vector<NamingProfile> kept;
    std::vector<fs::file_time_type> keptDates;
    std::unordered_map<std::string, std::size_t> byName;
    for (const auto& file : *files) {
        auto profile = readProfile(file);
        if (!profile) continue;
        std::error_code ec;
        auto date = fs::last_write_time(file, ec);
        if (ec) date = fs::file_time_type::min();

        const auto key = nameKey(profile->name);
        if (auto it = byName.find(key); it != byName.end()) {
            if (date > keptDates[it->second]) {
                kept[it->second] = std::move(*profile);
                keptDates[it->second] = date;
            }
            continue;
        }
        byName.emplace(key, kept.size());
        kept.push_back(std::move(*profile));
        keptDates.push_back(date);
    }
    return kept;
}

std::vector<NamingProfile> ProfileStore::savedProfiles() const {
    return queue_.sync([this] { return loadSaved(); });
}

std::vector<NamingProfile> ProfileStore::allProfiles() const {
    auto saved = savedProfiles();

    std::unordered_set<std::string> savedNames;
    for (const auto& profile : saved) savedNames.insert(nameKey(profile.name));

    std::vector<NamingProfile> all;
    for (auto& builtIn : NamingTemplate::builtInProfiles())
        if (!savedNames.contains(nameKey(builtIn.name))) all.push_back(std::move(builtIn));

    // Plain code-point order (UTF-8 bytes sort the same way); the id settles
    // names that only differ in canonical form.
    std::vector<std::pair<std::string, std::size_t>> order;
    for (std::size_t i = 0; i < saved.size(); ++i) order.emplace_back(Text::nfc(saved[i].name), i);
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return saved[a.second].id < saved[b.second].id;
    });
    for (const auto& [name, index] : order) all.push_back(std::move(saved[index]));
    return all;
}

std::expected<fs::path, std::string> ProfileStore::save(const NamingProfile& profile) const {
    // Written anyway, such a file would be skipped by every listing and the
    // profile lost without a word.
    if (!NamingProfile::isUsableMaxLength(profile.maxLength))
        return std::unexpected(
            fmt::format("Couldn\u2019t save {}: {}.", quotedName(profile.name), maxLengthProblem(profile)));

    const fs::path file = fileFor(profile.id);
    const std::string bytes = profile.encoded();
    auto written = queue_.sync([&] { return Files::writeAtomically(file, bytes); });
    if (!written) return std::unexpected(written.error());
    return file;
}

std::expected<void, std::string> ProfileStore::remove(const NamingProfile& profile) const {
    return queue_.sync([&]() -> std::expected<void, std::string> {
        auto failure = [&](const std::error_code& ec) {
            return std::unexpected(
                fmt::format("Couldn\u2019t delete {}: {}.", quotedName(profile.name), ec.message()));
        };

        std::vector<fs::path> doomed{fileFor(profile.id)};
        // A file copied in by hand under another name lists like a saved
        // one, so it has to go too or the profile would stay in the list.
        auto files = profileFiles(directory_);
        if (!files) {
            if (files.error() != std::errc::no_such_file_or_directory) return failure(files.error());
        } else {
            for (const auto& file : *files) {
                if (file == doomed.front()) continue;
                auto held = readProfile(file);
                if (held && held->id == profile.id) doomed.push_back(file);
            }
        }

        for (const auto& file : doomed) {
            std::error_code ec;
            fs::remove(file, ec);
            if (ec && ec != std::errc::no_such_file_or_directory) return failure(ec);
        }
        return {};
    });
}

std::expected<std::string, std::string> ProfileStore::exportData(const NamingProfile& profile) const {
    // The receiving side would refuse it; say so here instead.
    if (!NamingProfile::isUsableMaxLength(profile.maxLength))
        return std::unexpected(
            fmt::format("Couldn\u2019t export {}: {}.", quotedName(profile.name), maxLengthProblem(profile)));
    NamingProfile copy = profile;
    copy.id = NamingProfile::ID::random();
    return copy.encoded();
}

std::expected<NamingProfile, ProfileStore::ImportError> ProfileStore::importProfile(std::string_view bytes) const {
    auto profile = NamingProfile::decode(bytes);
    if (!profile) return std::unexpected(ImportError::unreadable());

    auto unknown = NameFormat::unknownPlaceholders(profile->format);
    if (!unknown.empty()) return std::unexpected(ImportError::unknownTokens(std::move(unknown)));

    profile->id = NamingProfile::ID::random();

    // Names as written (with case), built-in names not included.
    std::unordered_set<std::string> taken;
    for (const auto& saved : savedProfiles()) taken.insert(Text::nfc(saved.name));

    const std::string base = profile->name;
    if (taken.contains(Text::nfc(base))) {
        std::string candidate = base + " (imported)";
        for (std::uint64_t number = 2; taken.contains(Text::nfc(candidate)); ++number)
            candidate = fmt::format("{} (imported {})", base, number);
        profile->name = std::move(candidate);
    }
    return *profile;
}

}  // namespace tavrel
