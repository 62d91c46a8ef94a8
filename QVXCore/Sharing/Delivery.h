#pragma once

#include <optional>
#include <string_view>

namespace tavrel::DeliveryFiles {

enum class Kind { mix, stem };
// None for a file that is not delivery audio; a mix under "master/" (exact),
// else a stem. The extension is compared in lower case.
std::optional<Kind> fileKind(std::string_view relativePath);

}  // namespace tavrel::DeliveryFiles
