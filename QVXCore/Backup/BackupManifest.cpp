#include "QVXCore/Backup/BackupManifest.h"

#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel {

namespace {

const Json::Value* member(const Json::Value& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::int64_t integerMember(const Json::Value& object, const char* key) {
    const Json::Value* value = member(object, key);
    if (!value || !value->is_number_integer()) throw BackupManifest::DecodeError(fmt::format("\"{}\" is not a whole number.", key));
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        throw BackupManifest::DecodeError(fmt::format("\"{}\" is out of range.", key));
    return value->get<std::int64_t>();
}

std::string stringMember(const Json::Value& object, const char* key) {
    const Json::Value* value = member(object, key);
    if (!value || !value->is_string()) throw BackupManifest::DecodeError(fmt::format("\"{}\" is not text.", key));
    return value->get<std::string>();
}

}  // namespace

std::string digestHex(const unsigned char (&digest)[32]) {
    static constexpr char alphabet[] = "0123456789abcdef";
    std::string out(64, '0');
    for (std::size_t i = 0; i < 32; ++i) {
        out[2 * i] = alphabet[digest[i] >> 4];
        out[2 * i + 1] = alphabet[digest[i] & 0x0f];
    }
    return out;
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return digestHex(digest);
}

std::string canonicalQuoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            // Bytes of multi-byte characters are all 0x80 or above, so a byte
            // test is a scalar test here.
            if (byte < 0x20) out += fmt::format("\\u{:04x}", byte);
            else out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

void sortCanonically(std::vector<BackupManifest::File>& files) {
    // UTF-8 bytes sort in code-point order, so NFC bytes compared plainly give
    // the order of the normalised paths.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) keys.emplace_back(Text::nfc(files[i].p), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BackupManifest::File> sorted;
    sorted.reserve(files.size());
    for (const auto& key : keys) sorted.push_back(std::move(files[key.second]));
    files = std::move(sorted);
}

BackupManifest BackupManifest::make(std::string root, BackupRoot::DAW daw, std::vector<File> files) {
    sortCanonically(files);
    return {1, std::move(root), daw, std::move(files)};
}

std::string BackupManifest::canonicalJSON() const {
    std::vector<File> sorted = files;
    sortCanonically(sorted);
    std::string out = fmt::format("{{\"v\":{},\"root\":{},\"daw\":{},\"files\":[", v, canonicalQuoted(root),
                                  canonicalQuoted(rawValue(daw)));
    bool first = true;
    for (const File& file : sorted) {
        if (!first) out.push_back(',');
        first = false;
        out += "{\"p\":";
        out += canonicalQuoted(file.p);
        out += ",\"h\":";
        out += canonicalQuoted(file.h);
        out += fmt::format(",\"s\":{},\"m\":{}}}", file.s, file.m);
    }
    out += "]}";
    return out;
}

std::string BackupManifest::digest() const { return sha256Hex(canonicalJSON()); }

std::int64_t BackupManifest::totalBytes() const {
    std::int64_t total = 0;
    for (const File& file : files) total += file.s;
    return total;
}

BackupManifest BackupManifest::decode(std::string_view json) {
    const auto parsed = Json::parse(json);
    if (!parsed || !parsed->is_object()) throw DecodeError("The manifest is not a JSON object.");
    const Json::Value& object = *parsed;
    BackupManifest manifest;
    manifest.v = integerMember(object, "v");
    manifest.root = stringMember(object, "root");
    const auto daw = backupDAWFromRawValue(stringMember(object, "daw"));
    if (!daw) throw DecodeError("\"daw\" names no known DAW.");
    manifest.daw = *daw;
    const Json::Value* files = member(object, "files");
    if (!files || !files->is_array()) throw DecodeError("\"files\" is not a list.");
    manifest.files.reserve(files->size());
    for (const Json::Value& item : *files) {
        if (!item.is_object()) throw DecodeError("A file is not a JSON object.");
        File file;
        file.p = stringMember(item, "p");
        file.h = stringMember(item, "h");
        file.s = integerMember(item, "s");
        if (const Json::Value* m = member(item, "m"); m && !m->is_null()) {
            if (!m->is_number()) throw DecodeError("\"m\" is not a number.");
            if (m->is_number_integer()) {
                file.m = integerMember(item, "m");
            } else {
                const double seconds = std::floor(m->get<double>());
                // Times past the range of whole 64-bit seconds are refused.
                if (!(seconds >= -9.2e18 && seconds <= 9.2e18)) throw DecodeError("\"m\" is out of range.");
                file.m = static_cast<std::int64_t>(seconds);
            }
        }
        manifest.files.push_back(std::move(file));
    }
    return manifest;
}

std::optional<std::string> BackupHashCache::lookup(const std::string& path, std::int64_t size, double modified) const {
    auto found = entries.find(path);
    if (found == entries.end() || found->second.size != size || !(found->second.modified == modified))
        return std::nullopt;
    return found->second.hash;
}

BackupHashCache BackupHashCache::fromBytes(std::string_view bytes) {
    const auto parsed = Json::parse(bytes);
    if (!parsed || !parsed->is_object()) return {};
    const Json::Value* list = member(*parsed, "entries");
    if (!list || !list->is_object()) return {};
    BackupHashCache cache;
    for (const auto& [path, item] : list->items()) {
        if (!item.is_object()) return {};
        const Json::Value* size = member(item, "size");
        const Json::Value* modified = member(item, "modified");
        const Json::Value* hash = member(item, "hash");
        if (!size || !size->is_number_integer() || !modified || !modified->is_number() || !hash || !hash->is_string())
            return {};
        if (size->is_number_unsigned() && size->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return {};
        cache.entries[path] = Entry{size->get<std::int64_t>(), modified->get<double>(), hash->get<std::string>()};
    }
    return cache;
}

BackupHashCache BackupHashCache::load(const std::filesystem::path& file) {
    const auto bytes = Files::read(file);
    if (!bytes) return {};
    return fromBytes(*bytes);
}

std::string BackupHashCache::encoded() const {
    Json::Value list = Json::Value::object();
    for (const auto& [path, entry] : entries)
        list[path] = {{"size", entry.size}, {"modified", entry.modified}, {"hash", entry.hash}};
    return Json::dump(Json::Value{{"entries", list}});
}

void BackupHashCache::save(const std::filesystem::path& file) const {
    for (const auto& [path, entry] : entries) {
        // A time that is not finite would not read back as the same value.
        if (!std::isfinite(entry.modified))
            throw std::runtime_error(fmt::format("The hash cache could not be written: {} has no usable time.", path));
    }
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) throw std::runtime_error(fmt::format("The hash cache folder could not be made: {}.", error.message()));
    if (auto written = Files::writeAtomically(file, encoded()); !written) throw std::runtime_error(written.error());
}

std::filesystem::path BackupHashCache::location(std::string_view projectKey) {
    return Places::dataHome() / "OskivaBackup" / (std::string(projectKey) + ".json");
}

}  // namespace tavrel
