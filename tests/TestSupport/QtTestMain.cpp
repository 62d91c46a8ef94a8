// The test main of the application layer's tests: the same isolated HOME and
// XDG folders as every test, then a QApplication on the offscreen platform
// with a fixed style, scale factor and font, so pictures are the same on
// every machine and no test needs a display or a session bus.
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    tavrel::test::TempDir root;
    tavrel::test::isolateEnvironment(root);
    unsetenv("QVX_RENDER_APPEARANCE");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    unsetenv("QT_FONT_DPI");

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QFont font("Inter");
    font.setPixelSize(13);
    QApplication::setFont(font);
    const int status = RUN_ALL_TESTS();
    // A task a test left running must not outlive the statics it uses.
    tavrel::app::BackgroundTasks::waitForAll(std::chrono::seconds(20));
    return status;
}
