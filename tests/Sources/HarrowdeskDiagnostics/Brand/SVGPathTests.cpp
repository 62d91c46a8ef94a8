#include "Sources/HarrowdeskDiagnostics/Brand/SVGPath.h"

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using T = SVGPath::Token;

// A path as text: "M10,10 L15,5 C…": one letter an element, curves with
// their three points.
std::string describe(const QPainterPath& path) {
    std::string text;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        auto point = [](const QPainterPath::Element& p) {
            return QString("%1,%2").arg(p.x).arg(p.y).toStdString();
        };
        if (!text.empty()) text += " ";
        if (e.isMoveTo()) text += "M" + point(e);
        else if (e.isLineTo()) text += "L" + point(e);
        else if (e.isCurveTo()) {
            text += "C" + point(e) + " " + point(path.elementAt(i + 1)) + " " + point(path.elementAt(i + 2));
            i += 2;
        }
    }
    return text;
}

TEST(SVGPath, Tokens) {
    struct Case {
        const char* data;
        std::vector<T> tokens;
    };
    const Case cases[] = {
        {"1.5e-3", {T::value(0.0015)}},
        {"3-4", {T::value(3), T::value(-4)}},
        {"1e+2", {T::value(100)}},
        {"0.5.5", {T::value(0.5), T::value(0.5)}},
        {"M10,10l5-5", {T::command("M"), T::value(10), T::value(10), T::command("l"), T::value(5), T::value(-5)}},
        {"- 1e e5 +", {}},  // a lone sign, "1e" and "e5" vanish
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SVGPath::tokens(c.data), c.tokens) << c.data;
}

TEST(SVGPath, Paths) {
    struct Case {
        const char* data;
        const char* elements;
    };
    const Case cases[] = {
        {"M10,10l5-5", "M10,10 L15,5"},
        {"M0 0 10 0 10 10z", "M0,0 L10,0 L10,10 L0,0"},  // implicit lines, then closed
        {"m1 1", "M1,1"},
        {"M0,0 s5,5 10,0", "M0,0 C0,0 5,5 10,0"},  // no curve before: the point itself
        {"M0,0 c0,5 5,5 5,0 s5,-5 10,0", "M0,0 C0,5 5,5 5,0 C5,-5 10,-5 15,0"},
        {"M0,0 C0,5 5,5 5,0 L6,0 S7,1 8,0", "M0,0 C0,5 5,5 5,0 L6,0 C6,0 7,1 8,0"},  // a line resets it
        {"M0,0 h4 v3 H1 V0", "M0,0 L4,0 L4,3 L1,3 L1,0"},
        {"M0,0 L5 Z", "M0,0"},        // the 5 is used up and draws nothing
        {"M0,0 Q1,1 2,2", "M0,0"},    // unsupported: its numbers are skipped
        {"5 6 M1,2 Z 3 L4,4", "M1,2 L4,4"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(SVGPath::path(c.data)), c.elements) << c.data;
}

}  // namespace
}  // namespace tavrel::app
