#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

// One program known to the audio system, as the sound server reports it.
// A value the server does not give stays at its default (pid 0, not
// running, no identifier).
struct AudioProcess {
    int32_t pid = 0;
    bool runningInput = false;   // recording right now
    bool runningOutput = false;  // playing right now
    // The program's identifier: its application id, else the name of its
    // binary.
    std::optional<std::string> bundleIdentifier;

    bool operator==(const AudioProcess&) const = default;
};

// The programs using the audio device.
class SoundingProcesses {
public:
    virtual ~SoundingProcesses() = default;
    // Every program of the audio system, in the system's order; none when
    // the list cannot be read or is empty.
    virtual std::optional<std::vector<AudioProcess>> processList() = 0;
};

// A process list a test sets.
class MemorySoundingProcesses final : public SoundingProcesses {
public:
    // None makes the list unreadable.
    void setProcesses(std::optional<std::vector<AudioProcess>> processes);
    std::optional<std::vector<AudioProcess>> processList() override;

private:
    std::mutex mutex_;
    std::optional<std::vector<AudioProcess>> processes_;
};

// The sound server (PulseAudio, or PipeWire's PulseAudio service) asked over
// its client library. A program is one process id among the server's
// clients; it runs output while one of its playback streams is not corked,
// input while one of its recording streams is not.
class PulseSoundingProcesses final : public SoundingProcesses {
public:
    // `wait` bounds the whole conversation, on platform::clock().
    explicit PulseSoundingProcesses(double wait = 2.0) : wait_(wait) {}
    std::optional<std::vector<AudioProcess>> processList() override;

    // What the server tells of its clients and streams.
    struct Client {
        uint32_t index = 0;
        std::optional<std::string> processId;  // decimal text
        std::optional<std::string> applicationId;
        std::optional<std::string> binary;
    };
    struct Stream {
        std::optional<uint32_t> client;  // none for a stream the server owns
        bool recording = false;
        bool corked = false;
    };
    // The programs of those clients in the clients' order, clients of one
    // process id taken together; a client without a readable id is a
    // program of its own with pid 0.
    static std::vector<AudioProcess> processesOf(const std::vector<Client>& clients,
                                                 const std::vector<Stream>& streams);

private:
    double wait_;
};

// The process-wide list. Until one is installed, the sound server's.
SoundingProcesses& soundingProcesses();
void setSoundingProcesses(std::shared_ptr<SoundingProcesses> replacement);
void resetSoundingProcesses();

}  // namespace tavrel::platform
