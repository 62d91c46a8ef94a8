#include "main/CommandLine.h"

#include "main/Look.h"
#include "main/Plan.h"
#include "main/PrivateCopy.h"
#include "main/UninstallView.h"
#include "main/Window.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QLayout>
#include <QSaveFile>

#include <algorithm>
#include <iostream>

namespace tavrel::uninstaller::CommandLine {

std::optional<std::string> argument(const Arguments& arguments, std::string_view flag) {
    const auto at = std::ranges::find(arguments, flag);
    if (at == arguments.end() || at + 1 == arguments.end()) return std::nullopt;
    return *(at + 1);
}

bool contains(const Arguments& arguments, std::string_view flag) {
    return std::ranges::find(arguments, flag) != arguments.end();
}

Mode choose(const Arguments& arguments) {
    if ((contains(arguments, "--plan") || contains(arguments, "--run")) && argument(arguments, "--home") &&
        argument(arguments, "--apps"))
        return Mode::plan;
    if (argument(arguments, "--render")) return Mode::render;
    return Mode::window;
}

int plan(const Arguments& arguments, std::ostream& out) {
    // Paths as typed; a relative one is taken from the current folder.
    const fs::path home = fs::absolute(*argument(arguments, "--home"));
    const fs::path apps = fs::absolute(*argument(arguments, "--apps"));
    const Plan made = Plan::make(Folders::forHome(home), apps, contains(arguments, "--everything"), false);
    for (const auto& [prefix, list] : {std::pair{"app  ", &made.apps}, std::pair{"left ", &made.leftovers},
                                       std::pair{"set  ", &made.settings}})
        for (const auto& item : *list) out << prefix << item.string() << '\n';
    if (!contains(arguments, "--run")) return 0;
    const auto into = argument(arguments, "--into");
    if (!into) {
        out << "--run needs --into\n";
        return 2;
    }
    const auto failures = Remover::move(made.all(), fs::absolute(*into), Folders::forHome(home));
    for (const auto& [item, message] : failures) out << "FAILED " << item.string() << ": " << message << '\n';
    return failures.empty() ? 0 : 1;
}

void applyState(Model& model, std::string_view word) {
    if (word == "working") {
        model.setStage(Model::Stage::working);
        model.setEverything(true);
    } else if (word == "done") {
        model.setStage(Model::Stage::done);
    } else if (word == "open") {
        model.setStage(Model::Stage::stillOpen);
    }
}

QImage picture(Model& model) {
    UninstallView view(model);
    view.ensurePolished();
    if (QLayout* layout = view.layout()) layout->activate();
    constexpr qreal ratio = 2.0;
    QImage image(QSize(UninstallView::width, UninstallView::height) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Look::top());
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int render(const Arguments& arguments, std::ostream& out) {
    const std::string path = *argument(arguments, "--render");
    Model model(true);
    applyState(model, argument(arguments, "--state").value_or("confirm"));
    const QImage image = picture(model);
    QByteArray png;
    QBuffer buffer(&png);
    bool made = !image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG");
    // Written beside its place and renamed, so a reader never sees half a picture.
    QSaveFile file(QString::fromStdString(path));
    made = made && file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.commit();
    if (!made) {
        out << "render failed\n";
        return 1;
    }
    out << "rendered " << path << '\n';
    return 0;
}

namespace {

int run(int argc, char** argv) {
    const Arguments arguments(argv, argv + argc);
    const Mode mode = choose(arguments);
    if (mode == Mode::plan) return plan(arguments, std::cout);

    // The program speaks on standard output alone.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (mode == Mode::render) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Look::registerFonts();
    Look::apply(application);
    application.setWindowIcon(QIcon(QStringLiteral(":/uninstaller/Tavrel.png")));
    if (mode == Mode::render) {
        const int status = render(arguments, std::cout);
        std::cout.flush();
        return status;
    }
    UninstallWindow window(copyInstalled(Folders::forUser(), "/opt"));
    window.present();
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    // Started from the application's private copy: take it away, so no run
    // leaves a folder behind in the temporary folder.
    if (const auto program = PrivateCopy::runningProgram()) (void)PrivateCopy::removeIfPrivateCopy(*program);
    return status;
}

}  // namespace tavrel::uninstaller::CommandLine
