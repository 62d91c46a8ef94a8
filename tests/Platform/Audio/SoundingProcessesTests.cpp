#include "Platform/Audio/SoundingProcesses.h"
#include "Platform/System/Clock.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tavrel::platform {
namespace {

using Client = PulseSoundingProcesses::Client;
using Stream = PulseSoundingProcesses::Stream;

TEST(SoundingProcesses, ClientsOfOneProcessAreOneProgram) {
    const std::vector<Client> clients = {
        {.index = 4, .processId = "700", .applicationId = std::nullopt, .binary = "browser"},
        {.index = 9, .processId = "512", .applicationId = std::nullopt, .binary = std::nullopt},
        {.index = 11, .processId = "700", .applicationId = "org.example.Browser", .binary = "browser"},
    };
    const std::vector<Stream> streams = {
        {.client = 4, .recording = false, .corked = false},
        {.client = 11, .recording = true, .corked = false},
    };
    const auto processes = PulseSoundingProcesses::processesOf(clients, streams);
    ASSERT_EQ(processes.size(), 2u);
    // The first client named the program, and both clients' streams count.
    EXPECT_EQ(processes[0], (AudioProcess{700, true, true, "browser"}));
    EXPECT_EQ(processes[1], (AudioProcess{512, false, false, std::nullopt}));
}

TEST(SoundingProcesses, OnlyUncorkedStreamsOfKnownClientsRun) {
    const std::vector<Client> clients = {
        {.index = 1, .processId = "100", .applicationId = "org.example.Player", .binary = "player"},
        {.index = 2, .processId = std::nullopt, .applicationId = std::nullopt, .binary = "helper"},
        {.index = 3, .processId = "12x", .applicationId = std::nullopt, .binary = std::nullopt},
        {.index = 5, .processId = "-4", .applicationId = std::nullopt, .binary = std::nullopt},
    };
    const std::vector<Stream> streams = {
        {.client = 1, .recording = false, .corked = true},            // paused
        {.client = std::nullopt, .recording = false, .corked = false}, // the server's own
        {.client = 42, .recording = false, .corked = false},           // a client gone meanwhile
        {.client = 2, .recording = true, .corked = false},
    };
    const auto processes = PulseSoundingProcesses::processesOf(clients, streams);
    ASSERT_EQ(processes.size(), 4u);
    EXPECT_EQ(processes[0], (AudioProcess{100, false, false, "org.example.Player"}));
    // Clients without a readable id stay programs of their own with pid 0.
    EXPECT_EQ(processes[1], (AudioProcess{0, true, false, "helper"}));
    EXPECT_EQ(processes[2], (AudioProcess{0, false, false, std::nullopt}));
    EXPECT_EQ(processes[3], (AudioProcess{0, false, false, std::nullopt}));
}

TEST(SoundingProcesses, MemoryListWithNothingInItIsNoList) {
    MemorySoundingProcesses memory;
    EXPECT_EQ(memory.processList(), std::nullopt);
    memory.setProcesses(std::vector<AudioProcess>{});
    EXPECT_EQ(memory.processList(), std::nullopt);
    memory.setProcesses(std::vector<AudioProcess>{{7, false, true, "x"}});
    EXPECT_EQ(memory.processList(), (std::vector<AudioProcess>{{7, false, true, "x"}}));
}

TEST(SoundingProcesses, NoSoundServerGivesNoList) {
    test::TempDir dir;
    const char* before = std::getenv("PULSE_SERVER");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("PULSE_SERVER", ("unix:" + (dir / "missing" / "native").string()).c_str(), 1);
    ScopedManualClock clock;
    PulseSoundingProcesses pulse;
    EXPECT_EQ(pulse.processList(), std::nullopt);
    if (saved) setenv("PULSE_SERVER", saved->c_str(), 1);
    else unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace tavrel::platform
