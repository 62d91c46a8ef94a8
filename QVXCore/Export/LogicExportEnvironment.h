#pragma once

#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/Logic/ReturnPoint.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrel {

// Logic's side of an export run. So far: closing the front project.
class LogicExportEnvironment {
public:
    explicit LogicExportEnvironment(int32_t pid, std::optional<ProjectSafety::ReturnPoint> returnPoint = std::nullopt);

    // Brings Logic forward, saves first when asked and the project is (or
    // may be) edited, presses File › Close Project, answers Logic's question
    // with "Don’t Save" when not saving (any other question, or any question
    // at all when saving, is cancelled) and waits up to 20 seconds for the
    // project to go. ok with "Closed.", else one of the sentences below.
    ExportRun::Report close(bool save);

    static constexpr std::string_view closed = "Closed.";
    static constexpr std::string_view saveNotConfirmed = "Logic did not confirm the save, so the project was left open.";
    static constexpr std::string_view askedUnexpected =
        "Logic asked something unexpected while closing; it was cancelled and the project left open.";
    static constexpr std::string_view notClosedInTime = "The project did not close within 20 seconds.";
    static constexpr std::string_view closeUnavailable = "Logic's Close Project command is not available.";
    static constexpr std::string_view nothingInFront = "Logic has no project in front to close.";

    static constexpr double frontSeconds = 4.0;
    static constexpr double saveSeconds = 20.0;
    static constexpr double closeSeconds = 20.0;
    static constexpr double closePollSeconds = 0.3;

private:
    int32_t pid_;
    std::optional<ProjectSafety::ReturnPoint> returnPoint_;
};

}  // namespace tavrel
