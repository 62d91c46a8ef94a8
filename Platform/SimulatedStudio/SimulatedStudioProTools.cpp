// The studio's Pro Tools: the simulated session behind its gRPC front. Built
// into SimulatedProToolsServer, which holds the front.

#include "Platform/SimulatedProTools/Server/PTSLTestServer.h"
#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Platform/SimulatedStudio/SimulatedStudio.h"

#include <map>
#include <system_error>

namespace tavrel::platform {

namespace fs = std::filesystem;

void SimulatedStudio::startProTools() {
    std::lock_guard lock(mutex_);
    if (proTools_ || !sessions_.proTools) return;
    const auto& session = *sessions_.proTools;
    auto pt = std::make_unique<SimulatedProTools>();
    pt->setRelease("2025.10");
    const auto file = *proToolsSessionFile();
    pt->openNewSession({.name = session.projectName, .folder = file.parent_path()});
    std::map<int, std::string> folders;
    int number = 0;
    for (const auto& track : session.tracks) {
        ++number;
        SimulatedProTools::Track added{.name = track.name};
        if (track.folder) {
            added.type = "TT_BasicFolder";
            folders.emplace(number, track.name);
        }
        if (track.colour) added.color = SimulatedProTools::colourText(*track.colour);
        if (track.parent)
            if (const auto it = folders.find(*track.parent); it != folders.end()) added.parentFolder = it->second;
        pt->addTrack(added);
        if (track.regions && !track.folder) pt->addClip({.track = track.name, .start = 0, .end = 48'000 * 8});
    }
    pt->edit([&](SimulatedProTools::State& s) { s.tempo = session.tempo; });
    // Pro Tools keeps a copy of the session in its backups folder.
    std::error_code error;
    const auto backups = file.parent_path() / "Session File Backups";
    fs::create_directories(backups, error);
    fs::copy_file(file, backups / (session.projectName + ".bak.001.ptx"), fs::copy_options::overwrite_existing, error);

    auto server = std::make_shared<PTSLTestServer>(*pt, sessions_.proToolsPort);
    proToolsPort_ = server->port();
    proToolsServer_ = server;
    workspace_->add(pt->application(proToolsPid));
    proTools_ = std::move(pt);
}

}  // namespace tavrel::platform
