// The program `tavrel`: starts the application object. A second start hands
// over to the running one, which opens its window.
#include "QVXCore/Support/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Shell/AppDelegate.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/HarrowdeskDiagnosticsApp.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RunConditions.h"
#include "Sources/HarrowdeskDiagnostics/Shell/SimulatedDAWStrip.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace tavrel;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    SettingsStore::applyCommandLine(arguments);

    QApplication application(argc, argv);
    app::Edition::applyAtLaunch();
    QApplication::setApplicationName(QString::fromStdString(app::Edition::currentProductName()));
    QApplication::setApplicationDisplayName(QString::fromStdString(app::Edition::currentProductName()));

    // A run with developer flags never hands over: it has its own work to do.
    if (!SettingsStore::checkMode() && app::HarrowdeskDiagnosticsApp::handOverToRunningInstance()) {
        std::printf("%s is already running; its window was asked to open.\n",
                    app::Edition::currentProductName().c_str());
        return 0;
    }
    std::printf("%s starts. The DAWs are simulated on this build (Logic, Live and Pro Tools are not on Linux).\n",
                app::Edition::currentProductName().c_str());
    std::fflush(stdout);

    app::SimulatedDAWs::start();
    app::HarrowdeskDiagnosticsApp tavrel(arguments);
    std::vector<std::string> folders;
    for (const auto& argument : arguments)
        if (!argument.starts_with("-")) folders.push_back(argument);
    tavrel.delegate().openFolders(folders);
    tavrel.start();
    const int status = QApplication::exec();

    if (auto path = app::RunConditions::valueAfter("--snapshot-window")) {
        std::printf("The window's picture is in %s (probe lines beside it in .txt).\n",
                    app::WindowSnapshot::expandTilde(*path).c_str());
    }
    return status;
}
