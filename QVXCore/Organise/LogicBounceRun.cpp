#include "QVXCore/Organise/LogicBounceRun.h"

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Organise/BounceInPlace.h"

namespace tavrel {

namespace {

constexpr double frontSeconds = 4;
const TrackListReader::Limits wholeListLimits{120, 1000, 150};

}  // namespace

LogicBounceRun::LogicBounceRun(int32_t pid, double limitSeconds, std::size_t trackCount)
    : pid_(pid),
      limit_(limitSeconds),
      start_(platform::clock().monotonicNow()),
      answerer_("Logic", false, [pid] { return DAWAnswerer::dialogWindows(pid); },
                [pid] { activateApplication(pid); }),
      surface_(pid),
      point_(ProjectSafety::makeReturnPoint(pid, true)) {
    point_.maxUndoSteps = 4 * static_cast<int64_t>(trackCount) + 2;
}

std::optional<std::string> LogicBounceRun::begin(const std::optional<ProjectSafety::ReturnPoint>& passPoint) {
    if (!point_.savedBefore && !ProjectSafety::canRevert(passPoint, point_.document))
        return std::string(BounceInPlace::Sentences::unsaved);
    if (!point_.document) return std::string(BounceInPlace::Sentences::unidentified);
    project_ = *point_.document;
    (void)LogicFront::bringForward(pid_, frontSeconds);
    readNumbers();
    return std::nullopt;
}

void LogicBounceRun::readNumbers() {
    const auto read = TrackListReader::read(surface_, true, false, wholeListLimits);
    numbers_ = TrackListReader::numbersByUniqueName(read.rows);
}

void LogicBounceRun::shutOpenedStacks() {
    DriveStop::PuttingBack puttingBack;
    (void)TrackListReader::shutStacks(opened_, surface_);
}

double LogicBounceRun::elapsedSeconds() const {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - start_).count();
}

}  // namespace tavrel
