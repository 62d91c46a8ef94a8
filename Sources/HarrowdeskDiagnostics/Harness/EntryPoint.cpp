#include "Sources/HarrowdeskDiagnostics/Harness/EntryPoint.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"

#include "QVXCore/Cloud/KeychainSecretStore.h"
#include "QVXCore/DAW/ReleaseArguments.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Brand/AppIconRenderer.h"
#include "Sources/HarrowdeskDiagnostics/Brand/BrandFont.h"
#include "Sources/HarrowdeskDiagnostics/Harness/ReportOutput.h"
#include "Sources/HarrowdeskDiagnostics/Shell/AppDelegate.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/HarrowdeskDiagnosticsApp.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RunConditions.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Shell/SimulatedDAWStrip.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifndef TAVREL_RELEASE
#define TAVREL_RELEASE 0
#endif

namespace tavrel::app::EntryPoint {

namespace {

Arguments afterProgram(const Arguments& arguments) {
    return arguments.empty() ? Arguments{} : Arguments(arguments.begin() + 1, arguments.end());
}

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

int startApplication(const Arguments& arguments) {
    const Arguments rest = afterProgram(arguments);
    QApplication::setApplicationName(QString::fromStdString(Edition::currentProductName()));
    QApplication::setApplicationDisplayName(QString::fromStdString(Edition::currentProductName()));
    if (auto icon = AppIconRenderer::render(256)) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));
    BrandFont::registerFonts();

    // A run with developer flags never hands over: it has its own work to do.
    if (!isCheckRun() && HarrowdeskDiagnosticsApp::handOverToRunningInstance()) {
        std::printf("%s is already running; its window was asked to open.\n", Edition::currentProductName().c_str());
        return 0;
    }
    std::printf("%s starts. The DAWs are simulated on this build (Logic, Live and Pro Tools are not on Linux).\n",
                Edition::currentProductName().c_str());
    std::fflush(stdout);

    SimulatedDAWs::start();
    HarrowdeskDiagnosticsApp tavrel(rest);
    std::vector<std::string> folders;
    for (const auto& argument : rest)
        if (!argument.starts_with("-")) folders.push_back(argument);
    tavrel.delegate().openFolders(folders);
    tavrel.start();
    const int status = QApplication::exec();
    // A read of a DAW still under way finishes before the statics it uses go.
    BackgroundTasks::waitForAll(std::chrono::seconds(5));

    if (auto path = RunConditions::valueAfter("--snapshot-window"))
        std::printf("The window's picture is in %s (probe lines beside it in .txt).\n",
                    WindowSnapshot::expandTilde(*path).c_str());
    return status;
}

}  // namespace

bool releaseBuild() { return TAVREL_RELEASE != 0; }

std::optional<int> gate(const Arguments& arguments, bool release, std::ostream& err) {
    if (!release) return std::nullopt;
    if (auto refused = ReleaseArguments::firstRefused(arguments)) return ReleaseArguments::refuse(*refused, err);
    return std::nullopt;
}

void prepare(const Arguments& arguments) {
    if (Edition::current() == Edition::Case::proTools) {
        KeychainSecretStore::setPrefixRewrite(KeychainSecretStore::PrefixRewrite{"com.oskiva.tavrel.",
                                                                                 "com.oskiva.brisolt."});
        Edition::applyAtLaunch();
    }
    if (isCheckRun()) DeliveryNotes::setFolder(Places::temporaryFolder() / "tavrel-delivery-notes");
    LogicTrackColor::applyLaunchArguments(std::span<const std::string>(arguments));
    Verify::applyLaunchArguments(std::span<const std::string>(arguments));
}

std::optional<int> run(const Arguments& arguments, const DispatchChain& chain, bool release, std::ostream& err) {
    if (auto refused = gate(arguments, release, err)) return refused;
    SettingsStore::applyCommandLine(afterProgram(arguments));
    Harness::setProcessArguments(arguments);
    RunConditions::setArguments(afterProgram(arguments));
    prepare(arguments);
    return chain.dispatch(arguments);
}

int main(int argc, char** argv) {
    const Arguments arguments(argv, argv + argc);
    if (auto refused = gate(arguments, releaseBuild(), std::cerr)) return *refused;

    const DispatchChain chain = DispatchChain::standard();
    // A developer command draws without a display when there is none.
    if (chain.mayAnswer(arguments) && !hasDisplay()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The edition reads "--edition" from the application's arguments.
    QApplication application(argc, argv);

    if (auto status = run(arguments, chain, releaseBuild(), std::cerr)) return *status;
    return startApplication(arguments);
}

}  // namespace tavrel::app::EntryPoint
