#pragma once

#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Master/MasterSpec.h"
#include "QVXCore/Organise/BounceScope.h"
#include "QVXCore/Organise/BounceSpec.h"
#include "QVXCore/Organise/BounceStep.h"
#include "QVXCore/StemExport/StemMethod.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Everything one stem export needs, whatever the method; built once per
// project by the export run and never stored. Also the file operations that
// sort a stem folder afterwards. None of them replaces a file that is
// already there, and none raises: what could not be done is left out of
// the result, and the caller counts.
struct StemRequest {
    StemMethod method;
    DeliverySpec spec;       // the three File › Export methods
    BounceSpec bounce;       // bounce in place
    MasterSpec master;       // each soloed track's bounce
    std::vector<std::string> chosen;  // chosenTracks
    bool collectBounces;     // copy printed files out into a dated "bounces" folder
    bool soloGroups;         // through the master, solo the groups
    BounceScope bounceScope;
    std::filesystem::path parent;  // where the dated folder is made

    static constexpr std::string_view groupsAsideFolder = "_tracks inside the groups (do not import)";
    static constexpr std::string_view unchosenAsideFolder = "_tracks not chosen (do not import)";

    // Moves the files of the spec's type directly in `folder` that belong to
    // none of `keep` into the sub-folder `asideFolder`, and gives the moved
    // files' names in file-name order. A name already taken in the
    // sub-folder leaves the file where it is, unreported.
    static std::vector<std::string> setAsideOthers(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& keep, const DeliverySpec& spec,
                                                   std::string_view asideFolder);

    // Copies the first audio file each printed track gained (paths relative
    // to `project`) into `destination`, named after the track ("/" and ":"
    // made "-"), taking "<name> 2", "<name> 3", … when the name is taken.
    // Track name to the copy; a later track of the same name wins.
    static std::map<std::string, std::filesystem::path> collectPrinted(const std::vector<BounceStep>& steps,
                                                                       const std::filesystem::path& project,
                                                                       const std::filesystem::path& destination);

    // Copies the named audio files from `source` into `destination` under
    // their own names, skipping names already taken there; gives the copies.
    static std::vector<std::filesystem::path> copyAudioFiles(const std::vector<std::string>& names,
                                                             const std::filesystem::path& source,
                                                             const std::filesystem::path& destination);

    // Whether a file's base name (no extension) belongs to one of the wanted
    // name forms (StemVerifier::nameVariants), with or without a trailing
    // "_" and digits.
    static bool belongs(std::string_view baseName, const std::set<std::string>& wanted);
    // The wanted forms of the kept track names.
    static std::set<std::string> wantedForms(const std::vector<std::string>& keep);
    // "wav", "aif", "aiff" or "caf", in any case.
    static bool isAudioName(const std::filesystem::path& path);
};

}  // namespace tavrel
