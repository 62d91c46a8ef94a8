#pragma once

// A ProTools object talking over loopback gRPC to the simulated Pro Tools,
// on a manual clock, with Pro Tools listed as running.

#include "QVXCore/ProTools/ProTools.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/SimulatedProTools/Server/PTSLTestServer.h"
#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel::test {

class ProToolsSimTest : public ::testing::Test {
protected:
    using Sim = platform::SimulatedProTools;

    void SetUp() override {
        platform::setWorkspace(workspace_);
        PTSLClient::resetForTests();
        DriveStop::resetForTests();
        ProTools::resetForTests();
    }
    void TearDown() override {
        platform::resetWorkspace();
        PTSLClient::resetForTests();
        DriveStop::resetForTests();
        ProTools::resetForTests();
    }

    // Pro Tools of `release` runs, with the session "Song" open unless told
    // otherwise; the request log starts empty.
    std::shared_ptr<ProTools> connect(const std::string& release = "2025.10", bool withSession = true) {
        pt_.setRelease(release);
        workspace_->add(pt_.application());
        if (withSession) pt_.openNewSession({.name = "Song", .folder = sessionFolder()});
        auto made = ProTools::make(std::make_shared<PTSLClient>("127.0.0.1", server_.port()));
        EXPECT_TRUE(made) << made.error().description();
        pt_.clearRequests();
        return made ? *made : nullptr;
    }

    std::filesystem::path sessionFolder() const { return dir_ / "Sessions" / "Song"; }

    Sim::Track addTrack(const std::string& name, const std::string& format = "TF_Stereo") {
        Sim::Track track;
        track.name = name;
        track.format = format;
        return pt_.addTrack(track);
    }

    // The bodies sent with `command`, in order.
    std::vector<Json::Value> bodies(int64_t command) const {
        std::vector<Json::Value> out;
        for (const auto& request : pt_.requests())
            if (request.command == command)
                out.push_back(request.body.empty() ? Json::Value::object() : Json::parse(request.body).value_or(nullptr));
        return out;
    }
    Json::Value lastBody(int64_t command) const {
        const auto all = bodies(command);
        return all.empty() ? Json::Value() : all.back();
    }

    // A mono 32-bit float WAV file whose one loud sample is `peak`.
    std::filesystem::path writeWave(const std::string& name, float peak, int64_t frames = 4800) {
        const auto path = dir_ / "In" / name;
        std::filesystem::create_directories(path.parent_path());
        platform::AudioFormat format;
        format.channels = 1;
        format.bitDepth = 32;
        format.isFloat = true;
        auto writer = platform::AudioFileWriter::create(path, format);
        EXPECT_TRUE(writer) << writer.error().message;
        auto buffer = platform::AudioBuffer::make(1, frames);
        buffer->silence(frames);
        buffer->channel(0)[frames / 2] = peak;
        EXPECT_TRUE(writer->write(*buffer));
        EXPECT_TRUE(writer->close());
        return path;
    }

    platform::ScopedManualClock clock_;
    std::shared_ptr<platform::MemoryWorkspace> workspace_ = std::make_shared<platform::MemoryWorkspace>();
    TempDir dir_;
    Sim pt_;
    platform::PTSLTestServer server_{pt_};
};

}  // namespace tavrel::test
