#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace tavrel {

// One reference from a saved Live set to an audio file, as Live wrote it.
// Two references that differ in any field are different samples.
struct AbletonSample {
    std::string path;                               // absolute, as saved
    std::string relativePath;                       // relative to the set's folder
    std::optional<std::int64_t> relativePathType;   // Live's code, kept as read
    std::optional<std::int64_t> fileSize;           // bytes, as recorded in the set
    std::optional<std::int64_t> crc;                // as recorded in the set
    std::optional<std::string> packName;            // never an empty text

    AbletonSample(std::string path = {}, std::string relativePath = {},
                  std::optional<std::int64_t> relativePathType = std::nullopt,
                  std::optional<std::int64_t> fileSize = std::nullopt, std::optional<std::int64_t> crc = std::nullopt,
                  std::optional<std::string> packName = std::nullopt)
        : path(std::move(path)),
          relativePath(std::move(relativePath)),
          relativePathType(relativePathType),
          fileSize(fileSize),
          crc(crc),
          packName(std::move(packName)) {}

    bool operator==(const AbletonSample&) const = default;
};

std::size_t hashValue(const AbletonSample& sample);

}  // namespace tavrel

template <>
struct std::hash<tavrel::AbletonSample> {
    std::size_t operator()(const tavrel::AbletonSample& sample) const { return tavrel::hashValue(sample); }
};
