#pragma once

// The studio's DAWs behind the strip of the application's window, as a
// user starts and quits them there.

#include "StudioTest.h"

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainWindow.h"
#include "Sources/HarrowdeskDiagnostics/Shell/SimulatedDAWStrip.h"

#include <utility>

namespace tavrel::test {

class StripTest : public StudioTest {
protected:
    void TearDown() override {
        app::SimulatedDAWs::setStudio(nullptr);
        StudioTest::TearDown();
    }

    // The studio running `sessions`, installed and behind the strip.
    void useStudio(platform::SimulatedStudio::Sessions sessions) {
        studio = std::make_unique<platform::SimulatedStudio>(Places::productSupport() / "Simulated DAWs",
                                                             std::move(sessions));
        studio->install();
        app::SimulatedDAWs::setStudio(studio.get());
    }

    // The window over a scan model the watcher reports to, and its strip:
    //   StripWindow shown;
    //   auto& [model, window, strip] = shown;
    struct StripWindow {
        app::ScanViewModel model;
        app::MainWindow window{watched(model)};
        app::SimulatedDAWStrip* strip = window.findChild<app::SimulatedDAWStrip*>();

        static app::ScanViewModel& watched(app::ScanViewModel& model) {
            app::OpenProjectsWatcher::shared().setSession(&model);
            return model;
        }
    };
};

}  // namespace tavrel::test
