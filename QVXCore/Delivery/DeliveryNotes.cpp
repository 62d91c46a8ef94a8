#include "QVXCore/Delivery/DeliveryNotes.h"

#include "QVXCore/Support/Places.h"

#include <mutex>
#include <optional>

namespace tavrel::DeliveryNotes {

namespace {
std::mutex mutex;
std::optional<std::filesystem::path> chosen;
}  // namespace

std::filesystem::path root() {
    std::lock_guard lock(mutex);
    return chosen ? *chosen : Places::productSupport() / "Delivery Reports";
}

void setRoot(std::filesystem::path folder) {
    std::lock_guard lock(mutex);
    chosen = std::move(folder);
}

void resetRoot() {
    std::lock_guard lock(mutex);
    chosen.reset();
}

}  // namespace tavrel::DeliveryNotes
