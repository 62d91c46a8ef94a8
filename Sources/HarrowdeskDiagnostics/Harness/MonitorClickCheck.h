#pragma once

#include "QVXCore/Monitor/MonitorChain.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tavrel::app {
class MonitorModel;
}

// "--monitor-click-check" ("--sweep" adds a map of the channel buttons):
// the real monitor panel in an off-screen window, real clicks at fixed
// points, and after each one what the shared monitor model holds.
namespace tavrel::app::M4 {

using Arguments = std::vector<std::string>;
// Makes the panel under test on the model (the real one when not given).
using PanelMaker = std::function<QWidget*(MonitorModel&)>;

inline constexpr double panelWidth = 324;
inline constexpr double panelHeight = 240;
// The band's centre in the check's panel.
double bandCentre(int band);

// Spins the event loop for `seconds` on the injected clock, firing the
// meter mover while it runs.
void spin(double seconds);
// One left click at (x, y) from the top of the content: press, 0.05 s,
// release, 0.05 s, then 0.2 s more.
void clickPanel(QWidget& window, double x, double y, double height);
// Left level of the meter mover at firing n; the right is 0.4 dB below.
double moverLevel(int firing);
void moveMeters(MonitorModel& model, int firing);

// The report lines, or none without "--monitor-click-check".
std::optional<std::vector<std::string>> run(const Arguments& arguments, MonitorModel& model,
                                            const PanelMaker& makePanel = {});
// The dispatch step: runs on the shared model and writes the report.
bool monitorClickCheck(const Arguments& arguments);

}  // namespace tavrel::app::M4
