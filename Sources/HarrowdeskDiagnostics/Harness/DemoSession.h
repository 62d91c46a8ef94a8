#pragma once

#include "Platform/SimulatedStudio/SimulatedStudio.h"
#include "QVXCore/Audio/AudioAnalysis.h"
#include "QVXCore/Logic/SessionScan.h"
#include "QVXCore/Projects/ProjectSummary.h"

#include <map>

// "daduvoru", the one demonstration session: 16 tracks with listening
// results, tempo 113 and key C major. The demo of the scan model, the pages'
// pictures and the simulated Logic all start from these tables.
namespace tavrel::app {

class ScanViewModel;

namespace DemoSession {
inline constexpr const char* name = "daduvoru";
inline constexpr const char* projectPath = "/tmp/daduvoru.logicx";
inline constexpr double tempo = 113.0;
inline constexpr const char* key = "C major";

// The reading a scan of it gives.
SessionScan scan();
// What listening heard, by track number (none for 5, 8 and 15).
std::map<int, AudioAnalysis> analyses();
ProjectSummary summary();
// The session the simulated Logic opens with.
platform::StudioSession forSimulator();
// "midnight drive", the session the simulated Pro Tools opens with: eight
// folders each followed by its children, then three loose tracks (42), clips
// on every track that is not a folder; tempo 92, F minor.
platform::StudioSession midnightDriveForSimulator();
// "daduvoru" as the simulated Live opens it: 20 tracks, a "Drums" group
// holding the first five after it, MIDI and audio tracks with clips in
// Live's colours, two without clips; tempo 113.
platform::StudioSession liveForSimulator();
}  // namespace DemoSession

// Stages "daduvoru" in the model as a Logic read (marked as a sample).
void stageDemoSession(ScanViewModel& model);

}  // namespace tavrel::app
