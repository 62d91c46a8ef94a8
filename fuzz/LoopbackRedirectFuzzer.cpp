// The request that arrives on the sign-in receiver's port, which any local
// program may send: a code only with the right path and state.

#include "FuzzCheck.h"
#include "QVXCore/Cloud/LoopbackRedirect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    const auto head = tavrel::fuzz::text(data, size);
    const auto reading = tavrel::LoopbackRedirect::read(head, "/oauth/callback", "S1");
    if (reading.result) {
        check(reading.onPath);
        check(!reading.result->empty());
        check(head.find("state=S1") != std::string_view::npos);
    }
    return 0;
}
