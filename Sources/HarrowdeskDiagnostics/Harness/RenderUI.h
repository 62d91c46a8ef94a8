#pragma once

#include "QVXCore/Update/Catalog.h"
#include "QVXCore/Update/UpdateArrival.h"
#include "Sources/HarrowdeskDiagnostics/Harness/DispatchChain.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace tavrel::app {
class UpdateModel;
}

// The interface render harness ("--render-ui <folder>"): named pictures of
// the application's views, each written as "<name>.png" into the folder.
namespace tavrel::app::RenderUI {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The run's options, read from its command line and environment.
struct Options {
    std::filesystem::path folder;
    std::optional<std::string> onlyPrefix;  // "--render-only"
    std::optional<Size> window;             // QVX_RENDER_WINDOW
    bool updateOnly = false;                // QVX_RENDER_ONLY is "update"
};

// None when "--render-ui" is absent or last; "~" in the folder is the home.
std::optional<Options> options(const Arguments& arguments);

// A width and a height written "1440x900": pieces split at "x", empty ones
// dropped, each read as a decimal number; only exactly two numbers count.
std::optional<Size> windowSize(std::string_view text);

// The size a picture is drawn at: the window override replaces requests of
// 1200 points wide or more.
Size pictureSize(Size requested, const std::optional<Size>& window);

// Draws `view` at its size and writes "<name>.png" into the folder, then
// prints "wrote <file> <w>x<h>". Nothing happens for a name the render-only
// prefix leaves out. Whether a picture was written.
bool writePicture(QWidget& view, const Options& options, const std::string& name, Size size, std::ostream& out);

// The demonstration data of "update-look": the release 1.0.3, one model
// each available, downloading, verifying and ready, and the arrival from
// 1.0.2 to 1.0.3.
Update::CatalogRelease demoRelease();
std::vector<std::unique_ptr<UpdateModel>> demoUpdateModels();
Update::UpdateArrival demoArrival();

inline constexpr Size updateLookSize{1780, 760};

// "update-look" alone, as QVX_RENDER_ONLY=update asks.
bool renderUpdateLook(const Options& options, std::ostream& out);

// The command: false when the command line is not its own.
bool renderScreens(const Arguments& arguments, std::ostream& out);

}  // namespace tavrel::app::RenderUI
