#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrel::fuzz {

// A broken invariant stops the run like a crash, so libFuzzer keeps the input.
inline void check(bool condition) {
    if (!condition) __builtin_trap();
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tavrel::fuzz
