#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::platform {

// One item of the general pasteboard: its data by type ("public.utf8-plain-text",
// "public.png" ...).
struct PasteboardItem {
    std::map<std::string, std::vector<uint8_t>> data;
    bool operator==(const PasteboardItem&) const = default;
};

// The general pasteboard, shared with every other application. A driver that
// borrows it to paste takes a copy of its items first and writes them back
// after.
class Pasteboard {
public:
    static constexpr std::string_view plainTextType = "public.utf8-plain-text";

    virtual ~Pasteboard() = default;

    // Every item with the data of each of its types.
    virtual std::vector<PasteboardItem> items() = 0;
    virtual void clear() = 0;
    // Replaces whatever it holds by one plain-text item.
    virtual bool setString(std::string_view text) = 0;
    // The plain text of the first item that has one.
    virtual std::optional<std::string> string() = 0;
    // Replaces the contents by these items, as new items.
    virtual void write(const std::vector<PasteboardItem>& items) = 0;
    // Counts every change of the contents.
    virtual int64_t changeCount() = 0;
};

// The pasteboard of tests, and of a process with no desktop clipboard bound.
class MemoryPasteboard final : public Pasteboard {
public:
    std::vector<PasteboardItem> items() override;
    void clear() override;
    bool setString(std::string_view text) override;
    std::optional<std::string> string() override;
    void write(const std::vector<PasteboardItem>& items) override;
    int64_t changeCount() override;

private:
    std::mutex mutex_;
    std::vector<PasteboardItem> items_;
    int64_t changes_ = 0;
};

// The process-wide pasteboard: a MemoryPasteboard until the application binds
// the desktop's clipboard.
Pasteboard& pasteboard();
void setPasteboard(std::shared_ptr<Pasteboard> pasteboard);
void resetPasteboard();

}  // namespace tavrel::platform
