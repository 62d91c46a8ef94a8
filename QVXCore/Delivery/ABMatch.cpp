#include "QVXCore/Delivery/ABMatch.h"

#include <algorithm>
#include <cmath>

namespace tavrel::ABMatch {

std::pair<float, float> gains(std::optional<double> a, std::optional<double> b) {
    if (!a || !b) return {1.0f, 1.0f};
    const double quieter = std::min(*a, *b);
    return {static_cast<float>(std::pow(10.0, (quieter - *a) / 20)),
            static_cast<float>(std::pow(10.0, (quieter - *b) / 20))};
}

std::optional<double> difference(std::optional<double> a, std::optional<double> b) {
    if (!a || !b) return std::nullopt;
    return *b - *a;
}

}  // namespace tavrel::ABMatch
