#pragma once

// What the simulated bounces share (bounce in place and the master bounce):
// files that grow part by part under a progress window, the question Logic
// may ask part-way, and the settings read off their dialogs. Call with the
// host's lock held.

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/SimulatedLogic/LogicHost.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform::simlogic {

// One file a bounce writes.
struct BounceOutput {
    std::filesystem::path path;
    std::string listedAs;  // as the bounce's Done lists it
    AudioFormat format;
    std::vector<std::vector<float>> audio;  // per channel
    int64_t frames = 0;
    int64_t written = 0;
    bool makesFolder = false;  // its folder is made before the first part
    std::optional<AudioFileWriter> writer;
};

// A bounce under way.
struct BounceJob {
    int progress = 0;  // the progress window
    int part = 0;
    int question = 0;
    bool asked = false;
    std::vector<BounceOutput> outputs;
};

// Writes the file on to frame `end`, creating it first; frames past its
// audio are silence.
void writeUpTo(BounceOutput& out, int64_t end);

// Closes every file; how each is listed.
std::vector<std::string> finish(BounceJob& job);

// Closes and removes every file.
void discard(BounceJob& job);

// Opens the progress window for the bounce of `label`; its id.
int openProgress(Host& host, const std::string& label);

// Whether this step waits for the answer to `question`, which Logic asks
// (once) after the first part.
bool waitsForAnswer(Host& host, BounceJob& job, const std::optional<std::string>& question);

using Controls = std::map<std::string, std::weak_ptr<MemoryAXNode>>;

// A control's value as text; empty when it is gone or has none.
std::string valueText(const MemoryAXNode::Ptr& node);

// Every control's value by its key.
std::map<std::string, std::string> readSettings(const Controls& controls);

}  // namespace tavrel::platform::simlogic
