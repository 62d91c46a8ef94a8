#include "Sources/HarrowdeskDiagnostics/Harness/RenderUI.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Update/AppVersion.h"
#include "Sources/HarrowdeskDiagnostics/Harness/ReportOutput.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MotionTime.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Appearance.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateLookSheet.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"
#include "Sources/HarrowdeskDiagnostics/Views/LayerLoops.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QWidget>

#include <charconv>
#include <cstdlib>

namespace tavrel::app::RenderUI {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// Lets queued rebuilds and published changes land, on the injected clock.
void settle(double seconds) {
    auto& clock = platform::clock();
    const auto end = clock.deadlineAfter(platform::Seconds(seconds));
    do {
        QCoreApplication::processEvents();
        clock.sleep(platform::Seconds(0.02));
    } while (clock.monotonicNow() < end);
    QCoreApplication::processEvents();
}

QByteArray snapshot(QWidget& view, double ratio) {
    view.ensurePolished();
    if (auto* layout = view.layout()) layout->activate();
    QImage image((QSizeF(view.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

}  // namespace

std::optional<Size> windowSize(std::string_view text) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find('x', start), text.size());
        const std::string_view piece = text.substr(start, end - start);
        int value = 0;
        if (!piece.empty()) {
            auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
            if (ec == std::errc() && ptr == piece.data() + piece.size() && value > 0) numbers.push_back(value);
        }
        start = end + 1;
    }
    if (numbers.size() != 2) return std::nullopt;
    return Size{numbers[0], numbers[1]};
}

Size pictureSize(Size requested, const std::optional<Size>& window) {
    return requested.width >= 1200 && window ? *window : requested;
}

std::optional<Options> options(const Arguments& arguments) {
    auto folder = DispatchChain::valueAfter(arguments, "--render-ui");
    if (!folder) return std::nullopt;
    Options o;
    o.folder = Harness::expandTilde(*folder);
    o.onlyPrefix = DispatchChain::valueAfter(arguments, "--render-only");
    if (auto text = environment("QVX_RENDER_WINDOW")) o.window = windowSize(*text);
    o.updateOnly = environment("QVX_RENDER_ONLY") == "update";
    return o;
}

bool writePicture(QWidget& view, const Options& options, const std::string& name, Size requested,
                  std::ostream& out) {
    if (options.onlyPrefix && !name.starts_with(*options.onlyPrefix)) return false;
    const Size size = pictureSize(requested, options.window);
    // Every motion is drawn 0.76 s into its animation.
    setMotionTime(&view, 0.76);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size.width, size.height);
    view.show();
    settle(0.6);
    // A picture is the first snapshot equal to the one before, or the sixth.
    constexpr double ratio = 2;
    QByteArray picture = snapshot(view, ratio);
    for (int taken = 1; taken < 6 && !picture.isEmpty(); ++taken) {
        settle(0.15);
        QByteArray next = snapshot(view, ratio);
        if (next == picture) break;
        picture = std::move(next);
    }
    view.hide();
    if (picture.isEmpty()) return false;
    const fs::path file = options.folder / (name + ".png");
    if (!Files::writeAtomically(file, picture.toStdString())) return false;
    out << "wrote " << file.filename().string() << ' ' << static_cast<int>(size.width * ratio) << 'x'
        << static_cast<int>(size.height * ratio) << '\n';
    return true;
}

Update::CatalogRelease demoRelease() {
    Update::CatalogRelease release;
    release.version = "1.0.3";
    release.minimumSystem = "14.0";
    release.notes = {"Name files works like prep", "Listen on your phone, live", "Faster session reads"};
    std::string host = Update::updateHosts().downloadHost;
    if (host.empty()) host = "dl.oskiva.com";
    release.mac = Update::CatalogRelease::Mac{"Brisolt-1.0.3.dmg", 44'906'825, std::string(64, 'a'),
                                              "https://" + host + "/brisolt/mac/1.0.3"};
    return release;
}

std::vector<std::unique_ptr<UpdateModel>> demoUpdateModels() {
    const auto release = demoRelease();
    const std::vector<UpdateModel::Phase> phases{
        UpdateModel::Available{release},
        UpdateModel::Downloading{release, 27'134'670, 44'906'825},
        UpdateModel::Verifying{release},
        UpdateModel::Ready{release, "/Applications/.Brisolt 1.0.3.update.app"},
    };
    std::vector<std::unique_ptr<UpdateModel>> models;
    for (const auto& phase : phases) {
        UpdateModel::Environment env;
        env.checkMode = true;
        env.renderingInterface = true;
        env.background = [](std::function<void()>) {};  // a picture asks nothing of the network
        auto model = std::make_unique<UpdateModel>(std::move(env));
        model->useSample(phase, true, std::nullopt);
        models.push_back(std::move(model));
    }
    return models;
}

Update::UpdateArrival demoArrival() { return {"1.0.2", "1.0.3", demoRelease().notes}; }

bool renderUpdateLook(const Options& options, std::ostream& out) {
    auto models = demoUpdateModels();
    std::vector<UpdateModel*> shown;
    for (auto& model : models) shown.push_back(model.get());
    UpdateLookSheet sheet(shown, demoArrival());
    return writePicture(sheet, options, "update-look", updateLookSize, out);
}

bool renderScreens(const Arguments& arguments, std::ostream& out) {
    auto o = options(arguments);
    if (!o) return false;
    std::error_code ec;
    fs::create_directories(o->folder, ec);  // a folder that cannot be made fails each write quietly
    AppAppearance::apply();
    const bool wasRendering = isRenderingPictures();
    setRenderingPictures(true);
    // Only the update sheet is drawn by this build's renderer, and only when asked for.
    if (o->updateOnly) renderUpdateLook(*o, out);
    setRenderingPictures(wasRendering);
    return true;
}

}  // namespace tavrel::app::RenderUI
