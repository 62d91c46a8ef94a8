#include "Platform/Accessibility/AXTypes.h"

namespace tavrel::platform {

bool AXElement::operator==(const AXElement& other) const {
    if (!node_ || !other.node_) return node_ == other.node_;
    return node_ == other.node_ || node_->isEqual(*other.node_);
}

std::size_t AXElement::hash() const { return node_ ? node_->hash() : 0; }

AXResult<AXValue> AXElement::copyAttribute(std::string_view attribute) const {
    if (!node_) return std::unexpected(AXError::invalidUIElement);
    return node_->copyAttribute(attribute);
}

AXResult<std::vector<std::string>> AXElement::attributeNames() const {
    if (!node_) return std::unexpected(AXError::invalidUIElement);
    return node_->attributeNames();
}

AXResult<bool> AXElement::isAttributeSettable(std::string_view attribute) const {
    if (!node_) return std::unexpected(AXError::invalidUIElement);
    return node_->isAttributeSettable(attribute);
}

AXError AXElement::setAttribute(std::string_view attribute, const AXValue& value) const {
    if (!node_) return AXError::invalidUIElement;
    return node_->setAttribute(attribute, value);
}

AXResult<std::vector<std::string>> AXElement::actionNames() const {
    if (!node_) return std::unexpected(AXError::invalidUIElement);
    return node_->actionNames();
}

AXError AXElement::performAction(std::string_view action) const {
    if (!node_) return AXError::invalidUIElement;
    return node_->performAction(action);
}

AXError AXElement::setMessagingTimeout(float seconds) const {
    if (!node_) return AXError::invalidUIElement;
    return node_->setMessagingTimeout(seconds);
}

AXResult<int32_t> AXElement::pid() const {
    if (!node_) return std::unexpected(AXError::invalidUIElement);
    return node_->pid();
}

}  // namespace tavrel::platform
