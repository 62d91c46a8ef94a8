#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// String tables of an application's resources: ".strings" files in the text
// format ("key" = "value"; with comments and escapes), usually UTF-16 with a
// byte-order mark, and XML or binary property lists of the same shape (as
// Localizable.strings and Document.loctable come).
namespace tavrel::StringsFile {

using Table = std::map<std::string, std::string>;

// Files larger than this are not string tables and are not read.
inline constexpr std::size_t maximumFileBytes = 64u << 20;

// The file's text as UTF-8: UTF-16 (by its byte-order mark, or guessed from
// the zero bytes of ASCII text without one) or UTF-8 (a mark is dropped);
// none when the bytes are not valid in that encoding.
std::optional<std::string> decodedText(std::string_view bytes);

// A dictionary from string to string in any of the three formats; none on a
// parse error or another shape. A key given twice keeps its last value.
std::optional<Table> parseTable(std::string_view bytes);
std::optional<Table> readTable(const std::filesystem::path& file);

// A dictionary of such tables (a loctable keyed by language code); entries of
// another shape are left out. None on a parse error or when the top level is
// not a dictionary.
std::optional<std::map<std::string, Table>> parseTables(std::string_view bytes);
std::optional<std::map<std::string, Table>> readTables(const std::filesystem::path& file);

}  // namespace tavrel::StringsFile
