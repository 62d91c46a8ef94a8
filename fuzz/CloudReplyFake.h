#pragma once

#include "QVXCore/Cloud/CloudHTTP.h"

#include <cstdint>
#include <string>

namespace tavrel::fuzz {

// Every request gets the same answer: the fuzz input as body.
class FixedAnswerHTTP final : public CloudHTTP {
public:
    std::int64_t status = 200;
    std::string body;
    CloudResponse send(const CloudRequest&) override { return {status, body, {{"retry-after", "0"}}}; }
    CloudResponse download(const CloudRequest& request, const std::filesystem::path&) override {
        auto response = send(request);
        if (response.status >= 200 && response.status <= 299) response.body.clear();
        return response;
    }
};

// The first byte picks the status of every answer.
inline std::int64_t statusFrom(unsigned char byte) {
    static constexpr std::int64_t statuses[] = {200, 400, 401, 409, 429, 500, 503, 0};
    return statuses[byte % 8];
}

}  // namespace tavrel::fuzz
