#include "Sources/HarrowdeskDiagnostics/Views/FlowLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

struct MeasureCase {
    const char* name;
    std::vector<QSizeF> sizes;
    std::optional<double> width;
    QSizeF expected;
};

TEST(FlowLayoutMeasure, SizesFromTheProposedWidth) {
    const std::vector<MeasureCase> cases{
        {"two share a line, the third wraps", {{40, 20}, {50, 24}, {30, 20}}, 100, {100, 49}},
        {"no children", {}, 100, {100, 0}},
        {"no children, no width", {}, std::nullopt, {0, 0}},
        {"without a width all on one line", {{40, 20}, {50, 24}, {30, 20}}, std::nullopt, {140, 24}},
        {"reports the proposed width though narrower", {{10, 10}}, 300, {300, 10}},
        {"an over-wide first child stays, the next wraps", {{150, 10}, {20, 12}}, 100, {100, 27}},
        {"reaching the edge exactly stays", {{45, 10}, {45, 10}}, 100, {100, 10}},
        {"one point past the edge wraps", {{45, 10}, {46, 10}}, 100, {100, 25}},
        {"zero-width children still take the spacing", {{0, 8}, {0, 8}, {85, 8}}, 100, {100, 21}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlowLayout::measure(c.sizes, c.width, 10, 5), c.expected) << c.name;
    }
}

TEST(FlowLayoutPlace, LinesShareTheirTopAndTheGapAfterALineIsNotCounted) {
    const auto frames = FlowLayout::place({{40, 20}, {50, 24}, {30, 20}}, QRectF(0, 0, 100, 49), 10, 5);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], QRectF(0, 0, 40, 20));
    EXPECT_EQ(frames[1], QRectF(50, 0, 50, 24));
    EXPECT_EQ(frames[2], QRectF(0, 29, 30, 20));

    // Placed from the bounds' corner, not the origin.
    const auto shifted = FlowLayout::place({{40, 20}, {70, 10}}, QRectF(12, 7, 100, 60), 10, 5);
    EXPECT_EQ(shifted[0], QRectF(12, 7, 40, 20));
    EXPECT_EQ(shifted[1], QRectF(12, 32, 70, 10));
}

// A widget whose only size is its ideal one.
class Block final : public QWidget {
public:
    explicit Block(QSize size) : size_(size) {}
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return {1, 1}; }

private:
    QSize size_;
};

TEST(FlowLayoutWidgets, ChildrenGetExactlyTheirIdealSizes) {
    QWidget host;
    auto* flow = new FlowLayout(10, 5, &host);
    std::vector<Block*> blocks{new Block({40, 20}), new Block({50, 24}), new Block({30, 20})};
    for (Block* block : blocks) flow->addWidget(block);
    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(100), 49);
    EXPECT_EQ(flow->sizeHint(), QSize(140, 24));

    flow->setGeometry(QRect(0, 0, 100, 49));
    EXPECT_EQ(blocks[0]->geometry(), QRect(0, 0, 40, 20));
    EXPECT_EQ(blocks[1]->geometry(), QRect(50, 0, 50, 24));
    EXPECT_EQ(blocks[2]->geometry(), QRect(0, 29, 30, 20));

    // A hidden child takes no place.
    blocks[1]->hide();
    flow->setGeometry(QRect(0, 0, 100, 49));
    EXPECT_EQ(blocks[2]->geometry(), QRect(50, 0, 30, 20));
}

}  // namespace
}  // namespace tavrel::app
