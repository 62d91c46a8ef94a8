#pragma once

#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/StemExport/StemFile.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel::StemVerifier {

// Every measurement of a delivered file uses this floor.
inline constexpr double measuringFloorDb = -70;

// ---- Measuring and listing ----

// Reads the file through in 65,536-frame blocks: format, length, peak and,
// from its 10 ms levels, whether it holds only a noise floor. None when it
// is not a readable regular audio file. Results of files whose size and
// modification time are known are kept for the process, keyed by path,
// size, time and floor.
std::optional<StemFile> measureFile(const std::filesystem::path& path, double floorDb);

// The audio files directly in a folder (.wav, .aif, .aiff, .caf, any case),
// hidden names left out, in file-name order. Empty when it cannot be listed.
std::vector<std::filesystem::path> audioFiles(const std::filesystem::path& folder);
// audioFiles of the folder's "Tracks" when something is there, else of the
// folder.
std::vector<std::filesystem::path> stemFiles(const std::filesystem::path& folder);
// The paths whose extension belongs to the spec's file type, in order.
std::vector<std::filesystem::path> filesOfType(const std::vector<std::filesystem::path>& paths,
                                               const DeliverySpec& spec);
// The folder's entries of the spec's file type (hidden ones included), in
// file-name order.
std::vector<std::filesystem::path> deliveryFiles(const std::filesystem::path& folder, const DeliverySpec& spec);
// By file name in code-point order; equal names keep their order.
void sortByName(std::vector<std::filesystem::path>& paths);

// ---- Lists of checks ----

// "name: detail" for every failure.
std::vector<std::string> failures(const std::vector<StemCheck>& checks);
// "Warning — name: detail" for every failed warning.
std::vector<std::string> warnings(const std::vector<StemCheck>& checks);
// The lines a report gives: the failures, then the warnings.
std::vector<std::string> reportLines(const std::vector<StemCheck>& checks);
// No failure among them (failed warnings do not count).
bool allPass(const std::vector<StemCheck>& checks);

// ---- Matching files to tracks ----

// A track's three lower-cased name forms: "/" and ":" made "_"; both
// removed; "/" removed and ":" made "_".
std::set<std::string> nameVariants(std::string_view trackName);
// Lower-cased, "/" and ":" made "_".
std::string matchKey(std::string_view name);
// The tracks no file's stem (with or without a trailing "_" and digits)
// matches, in order.
std::vector<std::string> tracksWithoutFile(const std::vector<std::string>& trackNames,
                                           const std::vector<std::string>& fileNames);

// ---- Verifying a delivery folder ----

struct Inputs {
    std::filesystem::path folder;
    DeliverySpec spec;
    std::optional<double> projectSampleRate;  // Hz
    std::vector<std::string> trackNames;
    std::vector<std::string> tracksWithRegions;
    std::vector<std::string> folderStacks;
    std::vector<std::string> setAsideBlanks;  // file names set apart, not delivered
};

struct Verification {
    std::vector<StemFile> files;  // in file-name order, matched where possible
    std::vector<StemCheck> checks;
};

// Reads every delivered file back and states what holds as named checks.
// Changes nothing in the folder and never fails.
Verification verify(const Inputs& inputs);

// ---- Tests ----

struct FileAttributes {
    long long size = -1;                     // bytes, −1 unknown
    std::optional<double> modificationTime;  // seconds since 1970
};
using AttributesReader = std::function<FileAttributes(const std::filesystem::path&)>;
// Reads attributes in place of stat; an empty function puts stat back.
void setAttributesReaderForTests(AttributesReader reader);
// Files read through since the process started.
std::size_t measurementsForTests();
std::size_t cachedRecordsForTests();
void resetCacheForTests();

}  // namespace tavrel::StemVerifier
