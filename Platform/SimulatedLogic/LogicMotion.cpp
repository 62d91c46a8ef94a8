// The track list of the simulated Logic taking its time: a stack clicked
// open, a page action and the hidden-track view show their change only after
// a delay, as jobs on the manual clock, or never for a stuck Logic.

#include "Platform/SimulatedLogic/LogicHost.h"

#include <algorithm>

namespace tavrel::platform::simlogic {

namespace {

bool atOnce(const std::optional<Seconds>& delay) { return delay && delay->count() <= 0; }

}  // namespace

bool Host::requestPage(int direction) {
    double top;
    std::optional<Seconds> delay;
    {
        Lock lock(mutex);
        if (!scrollable) return false;
        const auto g = geometry();
        const double step = layout.pageRows ? *layout.pageRows * g.rowHeight : g.area.size.height;
        // A page action still on its way counts: the next one goes on from there.
        const double from = pendingTop.value_or(g.scrollTop);
        top = std::clamp(from + direction * step, 0.0, g.maxScroll);
        if (top == from) return false;
        delay = motion.pageDelay;
        if (!delay) return true;  // stuck: taken, never shown
        if (!atOnce(delay)) pendingTop = top;
    }
    if (atOnce(delay)) return page(direction);
    std::weak_ptr<Host> weak = weak_from_this();
    after(*delay, [weak, top] {
        auto host = weak.lock();
        if (!host) return;
        {
            Lock lock(host->mutex);
            if (host->pendingTop == top) host->pendingTop.reset();
        }
        if (host->scrollTo(top)) {
            Lock lock(host->mutex);
            ++host->pageMoves;
        }
    });
    return true;
}

void Host::requestToggle(int id, bool allNested) {
    std::optional<Seconds> delay;
    {
        Lock lock(mutex);
        delay = motion.stackDelay;
    }
    if (!delay) return;  // stuck: the click lands, the stack stays
    if (atOnce(delay)) {
        toggleStack(id, allNested);
        return;
    }
    std::weak_ptr<Host> weak = weak_from_this();
    after(*delay, [weak, id, allNested] {
        if (auto host = weak.lock()) host->toggleStack(id, allNested);
    });
}

void Host::requestHiddenToggle() {
    bool wanted;
    std::optional<Seconds> delay;
    {
        Lock lock(mutex);
        wanted = !pendingHidden.value_or(model.hiddenShown);
        delay = motion.hiddenDelay;
        if (!delay) return;  // stuck: the view stays as it is
        if (!atOnce(delay)) pendingHidden = wanted;
    }
    if (atOnce(delay)) {
        setHiddenShown(wanted);
        return;
    }
    std::weak_ptr<Host> weak = weak_from_this();
    after(*delay, [weak, wanted] {
        auto host = weak.lock();
        if (!host) return;
        {
            Lock lock(host->mutex);
            if (host->pendingHidden == wanted) host->pendingHidden.reset();
        }
        host->setHiddenShown(wanted);
    });
}

}  // namespace tavrel::platform::simlogic
