#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Places.h"

namespace tavrel {

// One scanned list kept in a JSON file under a key that says what it was
// built from: valid exactly when the stored key equals the asked one. The
// item type converts to and from JSON (nlohmann's to_json / from_json).
template <class Item>
class IndexCache {
public:
    struct Stored {
        std::string key;
        std::vector<Item> items;
    };

    // `name`.json in productSupport().
    explicit IndexCache(std::string_view name) : file_(Places::productSupport() / (std::string(name) + ".json")) {}
    explicit IndexCache(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& file() const { return file_; }

    // The items when the file reads, decodes and holds exactly this key.
    std::optional<std::vector<Item>> load(std::string_view key) const {
        const auto bytes = Files::read(file_);
        if (!bytes) return std::nullopt;
        auto stored = decode(*bytes);
        if (!stored || stored->key != key) return std::nullopt;
        return std::move(stored->items);
    }

    // Silent on failure: a cache that is not written stays stale.
    void save(std::string_view key, const std::vector<Item>& items) const {
        std::string bytes;
        try {
            Json::Value list = Json::Value::array();
            for (const auto& item : items) list.push_back(Json::Value(item));
            bytes = Json::dump(Json::Value{{"key", std::string(key)}, {"items", std::move(list)}});
        } catch (const std::exception&) {
            return;
        }
        (void)Files::writeAtomically(file_, bytes);
    }

    void clear() const {
        std::error_code error;
        std::filesystem::remove(file_, error);
    }

    static std::optional<Stored> decode(std::string_view bytes) {
        const auto object = Json::parse(bytes);
        if (!object || !object->is_object()) return std::nullopt;
        try {
            const auto& key = object->at("key");
            const auto& items = object->at("items");
            if (!key.is_string() || !items.is_array()) return std::nullopt;
            Stored stored{key.get<std::string>(), {}};
            for (const auto& item : items) stored.items.push_back(item.template get<Item>());
            return stored;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

private:
    std::filesystem::path file_;
};

}  // namespace tavrel
