// Dragging track header rows to new places in the simulated Logic: the
// button goes down on a row, dragged steps mark where it would land, the
// drop moves the track (a stack with its members) as one undo step.

#include "Platform/SimulatedLogic/LogicHost.h"

#include <algorithm>

namespace tavrel::platform::simlogic {

namespace {

// The held, visible row under the point; none elsewhere.
std::optional<std::size_t> rowAt(ScreenPoint point, const Geometry& g) {
    if (!g.area.contains(point)) return std::nullopt;
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i)
        if (g.row(i).contains(point) && g.onScreen(g.row(i))) return i;
    return std::nullopt;
}

}  // namespace

void Host::pressRow(ScreenPoint point, const Geometry& g) {
    draggedRow.reset();
    dragStepped = false;
    if (const auto index = rowAt(point, g)) draggedRow = g.shown[*index].id;
}

void Host::dragRow(ScreenPoint point, const Geometry& g) {
    if (!draggedRow) return;
    dragStepped = true;
    (void)point;
    (void)g;
}

std::optional<Host::RowDrop> Host::releaseRow(ScreenPoint point, const Geometry& g) {
    const auto dragged = std::exchange(draggedRow, std::nullopt);
    const bool stepped = std::exchange(dragStepped, false);
    if (!dragged) return std::nullopt;
    if (!stepped) {
        // A click on a header selects its track alone; its regions keep
        // their own selection.
        if (const auto index = rowAt(point, g); index && g.shown[*index].id == *dragged) {
            for (int id : model.order()) model.find(id)->selected = id == *dragged;
            refresh();
        }
        return std::nullopt;
    }
    const auto index = rowAt(point, g);
    if (!index) return std::nullopt;
    const auto frame = g.row(*index);
    const double zone = g.rowHeight / 4;
    const bool nearTop = point.y < frame.minY() + zone;
    const bool nearBottom = point.y >= frame.maxY() - zone;
    if (!nearTop && !nearBottom) return std::nullopt;
    RowDrop drop;
    drop.id = *dragged;
    // After a row is before the row that follows it, or at the end.
    const std::size_t at = nearTop ? *index : *index + 1;
    if (at < g.shown.size()) {
        drop.before = g.shown[at].id;
        if (const auto* track = model.find(*drop.before)) drop.parent = track->parent;
    }
    // The list follows a drop on the edge of what shows.
    if (nearTop && frame.minY() <= g.area.minY() + zone) drop.scroll = -1;
    if (nearBottom && frame.maxY() >= g.area.maxY() - zone) drop.scroll = 1;
    return drop;
}

void Host::requestRowMove(RowDrop drop) {
    std::optional<Seconds> delay;
    {
        Lock lock(mutex);
        delay = dragging.dropDelay;
    }
    if (!delay) return;  // stuck: the drop is taken, nothing moves
    if (delay->count() <= 0) {
        applyRowMove(drop);
        return;
    }
    std::weak_ptr<Host> weak = weak_from_this();
    after(*delay, [weak, drop] {
        if (auto host = weak.lock()) host->applyRowMove(drop);
    });
}

void Host::applyRowMove(const RowDrop& wanted) {
    {
        Lock lock(mutex);
        if (!installed) return;
        RowDrop drop = wanted;
        auto fault = SimulatedLogic::DragFault::none;
        if (dragging.fault != SimulatedLogic::DragFault::none && dragging.faultyDrops != 0) {
            fault = dragging.fault;
            if (dragging.faultyDrops > 0) --dragging.faultyDrops;
        }
        if (fault == SimulatedLogic::DragFault::ignored) return;
        if (fault == SimulatedLogic::DragFault::oneOff) {
            // One place further down among the same siblings.
            const auto order = model.order();
            if (drop.before) {
                const auto* anchor = model.find(*drop.before);
                std::vector<int> siblings;
                for (int id : order)
                    if (const auto* t = model.find(id); t && t->parent == drop.parent && id != drop.id)
                        siblings.push_back(id);
                const auto at = std::ranges::find(siblings, anchor ? anchor->id : 0);
                drop.before = at != siblings.end() && at + 1 != siblings.end() ? std::optional<int>(*(at + 1))
                                                                                : std::nullopt;
            }
        }
        if (fault == SimulatedLogic::DragFault::intoStack) {
            for (int id : model.order()) {
                const auto* t = model.find(id);
                if (!t->isStack || id == drop.id) continue;
                bool inside = false;
                for (int up = t->parent; up != 0; up = model.find(up)->parent) inside = inside || up == drop.id;
                if (inside) continue;
                drop.parent = id;
                drop.before.reset();
                break;
            }
        }
        auto before = model.table();
        const auto orderBefore = model.order();
        if (!model.move(drop.id, drop.parent, drop.before)) return;
        if (model.order() == orderBefore && model.table().top == before.top) return;
        auto session = &model;
        auto afterMove = model.table();
        model.pushUndo({LogicModel::moveAction, [session, before] { session->restore(before); },
                        [session, afterMove] { session->restore(afterMove); }});
        ++rowMoves;
        edited = true;
        refresh();
    }
    if (wanted.scroll != 0) {
        double top;
        {
            Lock lock(mutex);
            const auto g = geometry();
            top = g.scrollTop + wanted.scroll * std::max(1, layout.visibleRows / 2) * g.rowHeight;
        }
        scrollTo(top);
    }
}

}  // namespace tavrel::platform::simlogic
