#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What rewriting an audio file in place shares (padding it, trimming it): the
// new audio goes to a hidden file beside the old one, which takes its place
// whole, with its mode, once written; through a link, the file it points at
// is rewritten and the link kept.
namespace tavrel::AudioRewrite {

// The file a path names, through a link.
std::filesystem::path resolved(const std::filesystem::path& path);

// A hidden file beside `path` ("<prefix><UUID>.<extension>"), removed when
// this goes unless it took the file's place.
class Temporary {
public:
    Temporary(const std::filesystem::path& path, std::string_view prefix);
    ~Temporary();
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Gives the temporary file `target`'s mode and renames it over `target`;
    // the sentence when that fails.
    std::optional<std::string> replace(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
    bool placed_ = false;
};

}  // namespace tavrel::AudioRewrite
