#pragma once

#include "Sources/HarrowdeskDiagnostics/Shell/AppAction.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MenuBarSettings.h"
#include "Sources/HarrowdeskDiagnostics/Shell/PageSwitch.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RunConditions.h"
#include "TestSupport/AppState.h"

namespace tavrel::app {

// The shell's process-wide pieces back to their start: no one signed in,
// no arguments, a fresh catalogue and menu-bar switch, no delayed jobs.
class ShellTest : public test::AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        resetShell();
    }
    void TearDown() override {
        resetShell();
        AppStateTest::TearDown();
    }
    static void resetShell() {
        PageSwitch::setSignedInSource(nullptr);
        RunConditions::setArguments({});
        AppAction::resetForTests();
        MenuBarSettings::resetForTests();
        MainScheduler::resetForTests();
    }
    static void useEdition(Edition::Case edition) {
        Edition::setCurrentForTests(edition);
        AppAction::resetForTests();
    }
    static void signIn(bool signedIn) {
        PageSwitch::setSignedInSource([signedIn] { return signedIn; });
        AppAction::resetForTests();
    }
};

}  // namespace tavrel::app
