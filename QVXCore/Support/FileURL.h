#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// File URLs as stored records write them ("file:///Users/me/Song.logicx").
namespace tavrel::FileURL {

// "file://" and the path, every byte but the unreserved ones and "/"
// percent-escaped. A relative path is made absolute first.
std::string text(const std::filesystem::path& path);

// The path of a "file:" URL ("file:///p", "file://localhost/p", "file:/p"),
// percent-decoded and otherwise unchanged (a query or fragment dropped);
// none for another scheme, another
// host, a broken escape, an escaped NUL or a path that is not absolute.
std::optional<std::filesystem::path> path(std::string_view url);

}  // namespace tavrel::FileURL
