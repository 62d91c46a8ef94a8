#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace tavrel {

// Replaces names, paths and labels by short salted tokens so that a report
// can say "the same track as before" without saying which track. A fresh salt
// per report keeps tokens from being matched across reports.
class Redactor {
public:
    Redactor(std::string salt, bool keepAudioFileNames) : salt_(std::move(salt)), keepAudioFileNames_(keepAudioFileNames) {}

    const std::string& salt() const { return salt_; }
    bool keepAudioFileNames() const { return keepAudioFileNames_; }

    // 16 random bytes as 32 lower-case hex digits.
    static std::string newSalt();

    // First 4 bytes of SHA-256(salt, NUL, text) as 8 lower-case hex digits.
    std::string token(std::string_view text) const;
    // The same as token(), under the name older callers use.
    std::string digest(std::string_view text) const { return token(text); }
    // The token of "salt-fingerprint": tells which salt a report used.
    std::string fingerprint() const { return token("salt-fingerprint"); }

    // "<NAME:count:H:classes>"; absent and empty stay as they are.
    std::optional<std::string> redactName(const std::optional<std::string>& name) const;
    // Keeps the host's own interface words and short values after them.
    std::optional<std::string> redactLabel(const std::optional<std::string>& label) const;
    // "<PROJECT:H>"; absent and empty stay as they are.
    std::optional<std::string> redactProject(const std::optional<std::string>& name) const;
    // "<PATH:H.ext>" over the whole path; empty stays empty.
    std::string redactPath(std::string_view path) const;
    // "<FILE:H.ext>" over the last path component, or unchanged when audio
    // file names are kept.
    std::string redactFileName(std::string_view nameOrPath) const;
    // The same as redactFileName(), under the name older callers use.
    std::string redactAudioFile(std::string_view nameOrPath) const { return redactFileName(nameOrPath); }

    // Which of the classes A (upper), a (lower), 0 (digit), _ (space or tab),
    // 中 (CJK ideograph) and # (anything else) occur, in that order; "-" for
    // the empty text.
    static std::string charClasses(std::string_view text);
    // The host's own interface labels, never personal.
    static const std::unordered_set<std::string>& interfaceLabels();

private:
    std::string salt_;
    bool keepAudioFileNames_;
};

// Byte range [first, second) of the text between the first opening quote
// (" or U+201C) and the last closing quote (" or U+201D) after it; none when
// either is missing or nothing lies between.
std::optional<std::pair<std::size_t, std::size_t>> quotedNameRange(std::string_view text);

// Whether both paths name the same file once "." / ".." are removed and
// symbolic links resolved; false when the second is absent.
bool resolvedFilePath(const std::filesystem::path& path, const std::optional<std::filesystem::path>& other);

}  // namespace tavrel
