#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tavrel::DeliveryNotes {

// The files that describe a delivery, kept in a notes folder of their own
// rather than inside the delivered folder.
inline constexpr std::string_view reportName = "_DELIVERY-REPORT.md";
inline constexpr std::string_view htmlReportName = "_DELIVERY-REPORT.html";
inline constexpr std::string_view manifestName = "_manifest.json";

// The store's root: productSupport()/"Delivery Reports" unless set.
std::filesystem::path folder();
// Set once at start-up (check mode points it at a temporary folder), and by
// tests.
void setFolder(const std::filesystem::path& root);

// The notes folder of a delivered folder: its name, "/" made "-", a blank
// and the first 8 hexadecimal digits of the SHA-256 of its normalised path.
// Creates nothing.
std::filesystem::path notesFolder(const std::filesystem::path& delivered);

// Where to write the file `name` for `delivered`; its notes folder is made
// on the way (a failure shows when the caller writes).
std::filesystem::path makeReportsFolder(std::string_view name, const std::filesystem::path& delivered);

// An existing file `name` for `delivered`: the notes folder's copy, else one
// inside the delivered folder itself, else none.
std::optional<std::filesystem::path> reportsFolder(std::string_view name, const std::filesystem::path& delivered);

}  // namespace tavrel::DeliveryNotes
