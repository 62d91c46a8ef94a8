#pragma once

#include "Platform/System/Geometry.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrel::platform {

// Accessibility result codes, numbered as the host accessibility interface
// numbers them (0 and -25200 to -25214).
enum class AXError : int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

template <class T>
using AXResult = std::expected<T, AXError>;

// Geometry values are screen points (top-left origin, y downwards).
using AXPoint = ScreenPoint;
using AXSize = ScreenSize;
using AXRect = ScreenRect;
struct AXRange {
    int64_t location = 0, length = 0;
    bool operator==(const AXRange&) const = default;
};
struct AXURL {
    std::string text;  // an absolute URL, e.g. "file:///Users/a/Song.logicx/"
    bool operator==(const AXURL&) const = default;
};

class AXElementBackend;
struct AXValue;

// A reference to one element of another application's accessibility tree.
// Copies refer to the same element; equality and hashing follow the element,
// not the reference. A default-constructed element is null.
class AXElement {
public:
    AXElement() = default;
    explicit AXElement(std::shared_ptr<AXElementBackend> node) : node_(std::move(node)) {}

    explicit operator bool() const { return node_ != nullptr; }
    AXElementBackend* backend() const { return node_.get(); }

    bool operator==(const AXElement& other) const;
    std::size_t hash() const;

    AXResult<AXValue> copyAttribute(std::string_view attribute) const;
    AXResult<std::vector<std::string>> attributeNames() const;
    AXResult<bool> isAttributeSettable(std::string_view attribute) const;
    AXError setAttribute(std::string_view attribute, const AXValue& value) const;
    AXResult<std::vector<std::string>> actionNames() const;
    AXError performAction(std::string_view action) const;
    // 0 restores the default time-out. Applies to this reference only.
    AXError setMessagingTimeout(float seconds) const;
    AXResult<int32_t> pid() const;

private:
    std::shared_ptr<AXElementBackend> node_;
};

// A typed attribute value.
struct AXValue {
    using Storage = std::variant<std::string, bool, double, AXPoint, AXSize, AXRect, AXRange, AXURL, AXElement,
                                 std::vector<AXElement>, std::vector<std::string>>;
    Storage storage;

    AXValue() = default;
    template <class T>
        requires std::is_constructible_v<Storage, T>
    AXValue(T value) : storage(std::move(value)) {}
    AXValue(const char* text) : storage(std::string(text)) {}
    AXValue(int number) : storage(static_cast<double>(number)) {}
    AXValue(int64_t number) : storage(static_cast<double>(number)) {}

    template <class T>
    const T* as() const { return std::get_if<T>(&storage); }
    template <class T>
    bool is() const { return std::holds_alternative<T>(storage); }
};

// One element as a backend holds it. Each AXElement owns its own backend
// object (a reference), so the messaging time-out can be per reference while
// isEqual/hash follow the underlying element.
class AXElementBackend {
public:
    virtual ~AXElementBackend() = default;
    virtual AXResult<AXValue> copyAttribute(std::string_view attribute) = 0;
    virtual AXResult<std::vector<std::string>> attributeNames() = 0;
    virtual AXResult<bool> isAttributeSettable(std::string_view attribute) = 0;
    virtual AXError setAttribute(std::string_view attribute, const AXValue& value) = 0;
    virtual AXResult<std::vector<std::string>> actionNames() = 0;
    virtual AXError performAction(std::string_view action) = 0;
    virtual AXError setMessagingTimeout(float seconds) = 0;
    virtual AXResult<int32_t> pid() = 0;
    virtual bool isEqual(const AXElementBackend& other) const = 0;
    virtual std::size_t hash() const = 0;
};

}  // namespace tavrel::platform

template <>
struct std::hash<tavrel::platform::AXElement> {
    std::size_t operator()(const tavrel::platform::AXElement& e) const noexcept { return e.hash(); }
};
