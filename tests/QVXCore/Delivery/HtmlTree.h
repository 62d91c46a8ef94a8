#pragma once

#include <gumbo.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {

// An HTML document parsed by a real HTML5 parser, with the parser's errors.
class HtmlTree {
public:
    explicit HtmlTree(std::string text) : text_(std::move(text)) {
        output_ = gumbo_parse_with_options(&kGumboDefaultOptions, text_.data(), text_.size());
    }
    ~HtmlTree() { gumbo_destroy_output(&kGumboDefaultOptions, output_); }
    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    unsigned errors() const { return output_->errors.length; }
    const GumboNode* root() const { return output_->root; }
    const GumboNode* document() const { return output_->document; }

private:
    std::string text_;
    GumboOutput* output_ = nullptr;
};

inline bool isElement(const GumboNode* node) { return node->type == GUMBO_NODE_ELEMENT; }

inline std::string tagName(const GumboNode* node) { return gumbo_normalized_tagname(node->v.element.tag); }

inline std::optional<std::string> attribute(const GumboNode* node, const char* name) {
    if (!isElement(node)) return std::nullopt;
    const GumboAttribute* found = gumbo_get_attribute(&node->v.element.attributes, name);
    if (!found) return std::nullopt;
    return std::string(found->value);
}

inline std::vector<const GumboNode*> children(const GumboNode* node) {
    std::vector<const GumboNode*> out;
    if (!isElement(node) && node->type != GUMBO_NODE_DOCUMENT) return out;
    const GumboVector& list =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    for (unsigned i = 0; i < list.length; ++i) out.push_back(static_cast<const GumboNode*>(list.data[i]));
    return out;
}

inline std::vector<const GumboNode*> childElements(const GumboNode* node) {
    std::vector<const GumboNode*> out;
    for (const GumboNode* child : children(node))
        if (isElement(child)) out.push_back(child);
    return out;
}

// Every text below the node, in document order.
inline std::string text(const GumboNode* node) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) return node->v.text.text;
    std::string out;
    for (const GumboNode* child : children(node)) out += text(child);
    return out;
}

// Depth-first, document order.
inline void findAll(const GumboNode* node, const std::function<bool(const GumboNode*)>& test,
                    std::vector<const GumboNode*>& out) {
    if (isElement(node) && test(node)) out.push_back(node);
    for (const GumboNode* child : children(node)) findAll(child, test, out);
}

inline std::vector<const GumboNode*> byClass(const GumboNode* node, const std::string& cls) {
    std::vector<const GumboNode*> out;
    findAll(node, [&](const GumboNode* n) { return attribute(n, "class") == cls; }, out);
    return out;
}

inline std::vector<const GumboNode*> byTag(const GumboNode* node, const std::string& tag) {
    std::vector<const GumboNode*> out;
    findAll(node, [&](const GumboNode* n) { return tagName(n) == tag; }, out);
    return out;
}

// The element tree as "tag.class.class[child,child]", texts left out: the
// shape of a part of the document in one comparable line.
inline std::string outline(const GumboNode* node) {
    std::string out = tagName(node);
    if (const auto cls = attribute(node, "class")) {
        std::string joined = *cls;
        for (char& c : joined)
            if (c == ' ') c = '.';
        out += "." + joined;
    }
    const auto elements = childElements(node);
    if (!elements.empty()) {
        out += "[";
        for (std::size_t i = 0; i < elements.size(); ++i) out += (i ? "," : "") + outline(elements[i]);
        out += "]";
    }
    return out;
}

}  // namespace tavrel::test
