#include "Platform/Pasteboard/Pasteboard.h"

#include "Platform/System/ServiceSlot.h"

namespace tavrel::platform {

std::vector<PasteboardItem> MemoryPasteboard::items() {
    std::lock_guard lock(mutex_);
    return items_;
}

void MemoryPasteboard::clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
    ++changes_;
}

bool MemoryPasteboard::setString(std::string_view text) {
    std::lock_guard lock(mutex_);
    PasteboardItem item;
    item.data[std::string(plainTextType)] = std::vector<uint8_t>(text.begin(), text.end());
    items_ = {std::move(item)};
    ++changes_;
    return true;
}

std::optional<std::string> MemoryPasteboard::string() {
    std::lock_guard lock(mutex_);
    for (const auto& item : items_)
        if (const auto it = item.data.find(std::string(plainTextType)); it != item.data.end())
            return std::string(it->second.begin(), it->second.end());
    return std::nullopt;
}

void MemoryPasteboard::write(const std::vector<PasteboardItem>& items) {
    std::lock_guard lock(mutex_);
    items_ = items;
    ++changes_;
}

int64_t MemoryPasteboard::changeCount() {
    std::lock_guard lock(mutex_);
    return changes_;
}

namespace {

ServiceSlot<Pasteboard>& slot() {
    static ServiceSlot<Pasteboard> instance([] { return std::make_shared<MemoryPasteboard>(); });
    return instance;
}

}  // namespace

Pasteboard& pasteboard() { return slot().get(); }
void setPasteboard(std::shared_ptr<Pasteboard> pasteboard) { slot().set(std::move(pasteboard)); }
void resetPasteboard() { slot().reset(); }

}  // namespace tavrel::platform
