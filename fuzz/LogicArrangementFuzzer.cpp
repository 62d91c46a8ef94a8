// Logic's ProjectData files: any bytes give an arrangement or none, and the
// chunk scan stays inside the file.

#include "FuzzCheck.h"
#include "QVXCore/Projects/LogicArrangement.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    const auto bytes = tavrel::fuzz::text(data, size);

    std::size_t previous = 0;
    for (const auto& object : tavrel::LogicArrangement::objects(bytes)) {
        check(object.offset < size && object.offset >= previous);
        previous = object.offset;
    }
    if (const auto arrangement = tavrel::LogicArrangement::parse(bytes, "/nonexistent/Audio Files")) {
        for (const auto& [track, regions] : arrangement->tracks) {
            check(!regions.empty());
            for (std::size_t i = 0; i < regions.size(); ++i) {
                check(!std::isnan(regions[i].start));
                if (i > 0) check(regions[i - 1].start <= regions[i].start);
            }
        }
    }
    return 0;
}
