#pragma once

// The simulated Pro Tools behind a real gRPC server, for tests of our own
// wire code and for the simulated studio: it listens on 127.0.0.1 (on a port
// the system picks unless one is given) and hands
// every "/ptsl.PTSL/SendGrpcRequest" call to SimulatedProTools::handle.
//
//   SimulatedProTools pt;
//   PTSLTestServer server(pt);
//   PTSLClient client("127.0.0.1", server.port());

#include "Platform/SimulatedProTools/SimulatedProTools.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavrel::platform {

class PTSLTestServer {
public:
    // Starts at once on `port` (0: one the system picks); throws
    // std::runtime_error when it cannot listen.
    explicit PTSLTestServer(SimulatedProTools& proTools, std::uint16_t port = 0);
    ~PTSLTestServer();
    PTSLTestServer(const PTSLTestServer&) = delete;
    PTSLTestServer& operator=(const PTSLTestServer&) = delete;

    std::uint16_t port() const;
    // Ends every call with this gRPC status (and no message) instead of
    // asking the simulator; code 0 goes back to answering.
    void setCallStatus(int code, std::string message = {});
    // Ends calls in flight and stops listening; the port then refuses.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavrel::platform
