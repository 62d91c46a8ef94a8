#pragma once

#include "QVXCore/DAW/DAWKind.h"

#include <vector>

namespace tavrel {

// The kind of export the export page is about to start, from where its
// projects come from and which DAWs they belong to. Not stored.
enum class ExportRoute { logic, proToolsSession, proToolsFiles, live, liveSets, mixedQueue };

namespace ExportRoutes {

// The open session decides unless a list of projects is exported; a list of
// one DAW's projects goes that DAW's file route, of several the mixed queue,
// and an empty list counts as Logic's.
ExportRoute route(bool exportingProjects, const std::vector<DAWKind>& projectDAWs, DAWKind openSession);

}  // namespace ExportRoutes
}  // namespace tavrel
