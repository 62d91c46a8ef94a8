#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Guarded reads and writes of another application's accessibility tree. None
// of them throws: a failed read gives nothing or an empty list.
namespace AXSafe {

using platform::AXElement;
using platform::AXError;
using platform::AXRect;
using platform::AXResult;
using platform::AXValue;

// Messaging time-out of every application element made here.
inline constexpr float applicationTimeoutSeconds = 2.0f;

// The application element of a process, with a 2-second messaging time-out.
// Always an element; a gone process shows only when it is read.
AXElement application(int32_t pid);

// The raw value of an attribute, unchecked; none on any accessibility error.
std::optional<AXValue> attribute(const AXElement& element, std::string_view name);

// The raw value (none when the read fails) with the result code of the read.
struct AttributeRead {
    std::optional<AXValue> value;
    AXError error = AXError::success;
};
AttributeRead copyAttribute(const AXElement& element, std::string_view name);

std::vector<std::string> attributeNames(const AXElement& element);
std::vector<std::string> actionNames(const AXElement& element);

// "AXChildren" / "AXWindows" in order; empty when unreadable or not a list.
std::vector<AXElement> children(const AXElement& element);
std::vector<AXElement> windows(const AXElement& application);

// A non-empty string attribute; none when missing, of another type or empty.
std::optional<std::string> string(const AXElement& element, std::string_view name);
// A Boolean attribute; none when missing or of another type.
std::optional<bool> boolean(const AXElement& element, std::string_view name);
// "AXValue" as a number, else the error of the read (failure when the value
// is of another type).
AXResult<double> number(const AXElement& element);

// The kind of a value ("string", "bool", "number", "axvalue", "array[n]",
// "element", "other") and, for strings, Booleans and numbers, its text.
struct ValueDescription {
    std::string type;
    std::optional<std::string> text;
    bool operator==(const ValueDescription&) const = default;
};
std::optional<ValueDescription> valueDescription(const AXElement& element, std::string_view name);

// AXMainWindow, else AXFocusedWindow (each only when its role is AXWindow),
// else the first of AXWindows, else the first child whose role is AXWindow.
std::optional<AXElement> mainWindow(const AXElement& application);

// Screen rectangle (points, top-left origin) from AXPosition and AXSize; none
// unless both are there with the right geometry type.
std::optional<AXRect> frame(const AXElement& element);

// Performs the action with the given messaging time-out, then restores the
// default time-out; gives the action's result code.
AXError perform(const AXElement& element, std::string_view action, float timeoutSeconds);

// The outcome of a settable-checked write.
class WriteResult {
public:
    enum class Kind { success, notSettable, failed };

    static WriteResult success() { return WriteResult(Kind::success, {}); }
    static WriteResult notSettable() { return WriteResult(Kind::notSettable, {}); }
    static WriteResult failed(std::string error) { return WriteResult(Kind::failed, std::move(error)); }

    Kind kind() const { return kind_; }
    // The error name of a failed write; empty otherwise.
    const std::string& error() const { return error_; }
    // "success", "notSettable" or failed("<error>").
    std::string description() const;

    bool operator==(const WriteResult&) const = default;

private:
    WriteResult(Kind kind, std::string error) : kind_(kind), error_(std::move(error)) {}
    Kind kind_;
    std::string error_;
};
std::ostream& operator<<(std::ostream& out, const WriteResult& result);

// Writes the number as AXValue when the element reports AXValue settable.
WriteResult setValue(const AXElement& element, double value);

// Short name of an accessibility result code for messages, some with a hint.
std::string errorName(int32_t code);
std::string errorName(AXError error);

}  // namespace AXSafe
}  // namespace tavrel
