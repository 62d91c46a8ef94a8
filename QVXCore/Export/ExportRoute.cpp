#include "QVXCore/Export/ExportRoute.h"

#include <set>

namespace tavrel::ExportRoutes {

ExportRoute route(bool exportingProjects, const std::vector<DAWKind>& projectDAWs, DAWKind openSession) {
    if (!exportingProjects) {
        switch (openSession) {
        case DAWKind::logic: return ExportRoute::logic;
        case DAWKind::ableton: return ExportRoute::live;
        case DAWKind::proTools: return ExportRoute::proToolsSession;
        }
        return ExportRoute::logic;
    }
    const std::set<DAWKind> distinct(projectDAWs.begin(), projectDAWs.end());
    if (distinct.size() > 1) return ExportRoute::mixedQueue;
    if (distinct.empty()) return ExportRoute::logic;
    switch (*distinct.begin()) {
    case DAWKind::logic: return ExportRoute::logic;
    case DAWKind::ableton: return ExportRoute::liveSets;
    case DAWKind::proTools: return ExportRoute::proToolsFiles;
    }
    return ExportRoute::logic;
}

}  // namespace tavrel::ExportRoutes
