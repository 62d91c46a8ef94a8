#include "Sources/HarrowdeskDiagnostics/Harness/MonitorClickCheck.h"

#include "Platform/System/Clock.h"
#include "Sources/HarrowdeskDiagnostics/Harness/DispatchChain.h"
#include "Sources/HarrowdeskDiagnostics/Harness/ReportOutput.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorLayout.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorModel.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorViews.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tavrel::app::M4 {

namespace {

using Channel = MonitorChain::Channel;

// The meter mover: fires every 1/30 s of the injected clock while a spin runs.
struct Mover {
    MonitorModel* model = nullptr;
    int firings = 0;
    platform::MonoTime next;
};
Mover* activeMover = nullptr;

std::string bandName(int band) { return std::string(MonitorChain::bands[static_cast<std::size_t>(band)].name); }

std::string shortLabel(Channel channel) { return std::string(MonitorModel::shortLabel(channel)); }

std::vector<std::string> soloedNames(const MonitorModel& model) {
    std::vector<std::string> names;
    for (int band : model.soloedBands()) names.push_back(bandName(band));
    return names;
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

// The first two characters (code points) of a label.
std::string firstTwo(const std::string& label) {
    const auto scalars = QString::fromStdString(label).toUcs4();
    std::u32string two(scalars.begin(), scalars.begin() + std::min<qsizetype>(2, scalars.size()));
    return QString::fromUcs4(two.data(), static_cast<qsizetype>(two.size())).toStdString();
}

void post(QWidget& window, QEvent::Type type, double x, double y) {
    QWindow* handle = window.windowHandle();
    const QPointF local(x, y);
    const QPointF global = window.mapToGlobal(local);
    auto* event = new QMouseEvent(type, local, local, global, Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::postEvent(handle ? static_cast<QObject*>(handle) : &window, event);
}

std::string checkChannelButtons(const std::string& label, const std::vector<Channel>& order, QWidget& window,
                                MonitorModel& model, double width) {
    static constexpr std::array<double, 3> fractions{0.5, 0.15, 0.85};
    static constexpr std::array<Channel, 6> clickOrder{Channel::left, Channel::right, Channel::mid,
                                                       Channel::side, Channel::swap,  Channel::stereo};
    std::vector<std::string> misses;
    for (int pass = 0; pass < 3; ++pass) {
        for (Channel channel : clickOrder) {
            const auto k = std::find(order.begin(), order.end(), channel) - order.begin();
            clickPanel(window, fractions[static_cast<std::size_t>(pass)] * width + static_cast<double>(k) * (width + 4),
                       179, panelHeight);
            if (model.channel() != channel)
                misses.push_back(shortLabel(channel) + "#" + std::to_string(pass) + "\u2192" + shortLabel(model.channel()));
        }
    }
    std::string line = std::string("RESULT ") + (misses.empty() ? "PASS" : "FAIL") + " channel buttons " + label;
    if (!misses.empty()) line += ": missed " + joined(misses, ", ");
    return line;
}

}  // namespace

double bandCentre(int band) {
    const auto span = MonitorLayout::bandSpan(band, panelWidth);
    return (span.left + span.right) / 2;
}

double moverLevel(int firing) { return 6 * std::sin(0.7 * firing) - 12; }

void moveMeters(MonitorModel& model, int firing) {
    const auto left = static_cast<float>(moverLevel(firing));
    const auto right = static_cast<float>(moverLevel(firing) - 0.4);
    model.setMeters(left, right);
    model.noteMaxima(left, right);
}

void spin(double seconds) {
    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(platform::Seconds(seconds));
    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const auto now = clock.monotonicNow();
        if (activeMover) {
            while (now >= activeMover->next) {
                moveMeters(*activeMover->model, ++activeMover->firings);
                activeMover->next += std::chrono::duration_cast<platform::MonoTime::duration>(platform::Seconds(1.0 / 30));
            }
        }
        if (now >= deadline) break;
        clock.sleep(std::min(platform::Seconds(0.005), std::chrono::duration_cast<platform::Seconds>(deadline - now)));
    }
}

void clickPanel(QWidget& window, double x, double y, double height) {
    // Points are given from the top; the window's own y runs the same way.
    (void)height;
    post(window, QEvent::MouseButtonPress, x, y);
    spin(0.05);
    post(window, QEvent::MouseButtonRelease, x, y);
    spin(0.05);
    spin(0.2);
}

std::optional<std::vector<std::string>> run(const Arguments& arguments, MonitorModel& model,
                                            const PanelMaker& makePanel) {
    if (!DispatchChain::holds(arguments, "--monitor-click-check")) return std::nullopt;
    std::vector<std::string> report;
    model.resetToStereo();

    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* panel = makePanel ? makePanel(model) : new MonitorPanel(model, true, true);
    panel->setParent(window.get());
    layout->addWidget(panel, 0, Qt::AlignTop);
    window->setGeometry(-4000, -4000, static_cast<int>(panelWidth), static_cast<int>(panelHeight));
    window->setFixedSize(static_cast<int>(panelWidth), static_cast<int>(panelHeight));
    window->show();
    spin(0.3);

    // Band keys and the columns above them.
    const int bandCount = static_cast<int>(MonitorChain::bands.size());
    for (int band = 0; band < bandCount; ++band) {
        for (const auto& [word, y] : {std::pair<const char*, double>{"key", 133}, {"column", 60}}) {
            model.resetToStereo();
            spin(0.1);
            const double x = bandCentre(band);
            clickPanel(*window, x, y, panelHeight);
            const auto names = soloedNames(model);
            const bool pass = names == std::vector<std::string>{bandName(band)};
            report.push_back(std::string("RESULT ") + (pass ? "PASS" : "FAIL") + " " + bandName(band) + " " + word +
                             " at x " + std::to_string(static_cast<int>(x)) + " \u2192 " +
                             (names.empty() ? "nothing" : joined(names, " + ")));
        }
    }

    // A sweep across the keys, away from the borders.
    std::vector<std::string> misses;
    for (int x = 3; x < 322; x += 6) {
        std::optional<int> band;
        for (int b = 0; b < bandCount; ++b) {
            const auto span = MonitorLayout::bandSpan(b, panelWidth);
            if (span.left + 2 < x && x < span.right - 2) band = b;
        }
        if (!band) continue;
        model.resetToStereo();
        spin(0.05);
        clickPanel(*window, x, 133, panelHeight);
        if (model.soloMask() != (std::int64_t{1} << *band)) misses.push_back(std::to_string(x));
    }
    std::string sweep = std::string("RESULT ") + (misses.empty() ? "PASS" : "FAIL") + " sweep across the keys";
    if (!misses.empty()) sweep += ": wrong band at x " + joined(misses, ", ");
    report.push_back(sweep);

    const std::vector<Channel> order(MonitorChain::allChannels.begin(), MonitorChain::allChannels.end());
    const double width = MonitorLayout::buttonWidth(static_cast<int>(order.size()), panelWidth);

    if (DispatchChain::holds(arguments, "--sweep")) {
        for (int y = 150; y <= 200; y += 10) {
            std::vector<std::string> cells;
            for (int x = 10; x <= 310; x += 20) {
                model.setChannel(Channel::swap);
                spin(0.05);
                clickPanel(*window, x, y, panelHeight);
                cells.push_back(model.channel() == Channel::swap ? "\u00B7" : firstTwo(shortLabel(model.channel())));
            }
            report.push_back("y " + std::to_string(y) + ": " + joined(cells, " "));
        }
    }

    report.push_back(checkChannelButtons("with the meters still", order, *window, model, width));

    Mover mover{&model, 0, platform::clock().monotonicNow() +
                               std::chrono::duration_cast<platform::MonoTime::duration>(platform::Seconds(1.0 / 30))};
    activeMover = &mover;
    report.push_back(checkChannelButtons("while the meters move", order, *window, model, width));
    activeMover = nullptr;

    model.resetToStereo();
    window->close();
    return report;
}

bool monitorClickCheck(const Arguments& arguments) {
    auto report = run(arguments, MonitorModel::shared());
    if (!report) return false;
    Harness::emitReportLines(*report);
    return true;
}

}  // namespace tavrel::app::M4
