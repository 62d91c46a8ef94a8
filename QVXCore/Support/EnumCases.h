#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace tavrel::EnumCases {

// For the small classes that wrap a `Case` enum numbered 0..<count in case
// order, with their raw values kept in a table of the same order.

template <class Enum, class Raw, std::size_t N>
std::optional<Enum> fromRaw(const std::array<Raw, N>& raws, const auto& raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (raws[i] == raw) return Enum(static_cast<typename Enum::Case>(i));
    return std::nullopt;
}

namespace detail {
template <class Enum, std::size_t... I>
constexpr std::array<Enum, sizeof...(I)> makeCases(std::index_sequence<I...>) {
    return {Enum(static_cast<typename Enum::Case>(I))...};
}
}  // namespace detail

template <class Enum>
const std::array<Enum, Enum::count>& all() {
    static const auto cases = detail::makeCases<Enum>(std::make_index_sequence<Enum::count>{});
    return cases;
}

}  // namespace tavrel::EnumCases
