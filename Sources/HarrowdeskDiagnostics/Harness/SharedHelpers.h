#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Support/Json.h"
#include "Sources/HarrowdeskDiagnostics/Shell/AppAction.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small pure helpers the harness commands share. None keeps state or writes.
namespace tavrel::app::Harness {

// The top-level object of JSON bytes; none for absent bytes, bad JSON or a
// top level that is not an object.
std::optional<Json::Value> jsonObject(const std::optional<std::string>& bytes);

// count ÷ total × 100 rounded to a whole number, then "%": "33%"; a total of
// 0 gives "nan%" or "inf%".
std::string percentText(std::int64_t count, std::int64_t total);
// The share of `values` strictly below `limit`, as percentText; "nan%" for none.
std::string shareBelowText(double limit, const std::vector<double>& values);

// The file's name when its path begins with `folder` (as text), else
// "file <number>": reports name only the files of the sandbox.
std::string fileLabel(const QUrl& file, int number, const std::string& folder);

// FNV-1a over the UTF-8 bytes from a start of 0x14650fb0739d0383. Corpora
// are split by the lowest bit: odd is the hold-out half.
std::uint64_t stableNameHash(std::string_view text);

// A stored location as a file URL: none when it did not parse; the URL when
// it is a file URL; else the text taken as a path.
std::optional<QUrl> fileURLFromStoredLocation(const std::optional<QUrl>& parsed, const QString& text);

// The header area of Logic's track list: an "AXGroup" described exactly
// "Tracks header".
bool tracksHeaderPredicate(const platform::AXElement& element);

// The glyph labels of the actions that have a key command, in order.
std::vector<std::string> keyCommandLabels(const std::vector<AppAction>& actions);
std::vector<std::string> keyCommandLabels(const std::vector<const AppAction*>& actions);

}  // namespace tavrel::app::Harness
