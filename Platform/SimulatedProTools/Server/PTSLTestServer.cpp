#include "Platform/SimulatedProTools/Server/PTSLTestServer.h"

#include "SimulatedProTools/Server/ptsl.grpc.pb.h"  // generated

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <mutex>
#include <stdexcept>

namespace tavrel::platform {

namespace {

class Service final : public ptsl::PTSL::Service {
public:
    explicit Service(SimulatedProTools& proTools) : proTools_(proTools) {}

    void setStatus(int code, std::string message) {
        std::lock_guard lock(mutex_);
        code_ = code;
        message_ = std::move(message);
    }

    grpc::Status SendGrpcRequest(grpc::ServerContext*, const ptsl::Request* request,
                                 ptsl::Response* response) override {
        {
            std::lock_guard lock(mutex_);
            if (code_ != 0) return grpc::Status(static_cast<grpc::StatusCode>(code_), message_);
        }
        const auto answer = proTools_.handle(request->header().command(), request->header().session_id(),
                                             request->request_body_json());
        ptsl::ResponseHeader* header = response->mutable_header();
        header->set_task_id(request->header().task_id());
        header->set_command(answer.command);
        header->set_status(answer.status);
        header->set_progress(answer.progress);
        header->set_version(answer.version);
        response->set_response_body_json(answer.body);
        response->set_response_error_json(answer.error);
        return grpc::Status::OK;
    }

private:
    SimulatedProTools& proTools_;
    std::mutex mutex_;
    int code_ = 0;
    std::string message_;
};

}  // namespace

struct PTSLTestServer::Impl {
    explicit Impl(SimulatedProTools& proTools) : service(proTools) {}
    Service service;
    std::unique_ptr<grpc::Server> server;
    int port = 0;
    std::mutex mutex;
    bool stopped = false;
};

PTSLTestServer::PTSLTestServer(SimulatedProTools& proTools, std::uint16_t port)
    : impl_(std::make_unique<Impl>(proTools)) {
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(), &impl_->port);
    builder.RegisterService(&impl_->service);
    impl_->server = builder.BuildAndStart();
    if (!impl_->server || impl_->port <= 0) throw std::runtime_error("the test PTSL server could not listen");
}

PTSLTestServer::~PTSLTestServer() { stop(); }

std::uint16_t PTSLTestServer::port() const { return static_cast<std::uint16_t>(impl_->port); }

void PTSLTestServer::setCallStatus(int code, std::string message) { impl_->service.setStatus(code, std::move(message)); }

void PTSLTestServer::stop() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopped) return;
    impl_->stopped = true;
    impl_->server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    impl_->server->Wait();
}

}  // namespace tavrel::platform
