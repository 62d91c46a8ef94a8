#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace tavrel::app {

// Children left to right at their own ideal sizes, a new line whenever the
// next child would pass the right edge. Each child is asked only for its
// size hint and is given exactly that. Lines share their top edge.
class FlowLayout final : public QLayout {
    Q_OBJECT
public:
    FlowLayout(double spacing, double lineSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The size the children need in a proposed width; without one, all go
    // on one line. With one, the result is exactly that wide.
    static QSizeF measure(const std::vector<QSizeF>& sizes, std::optional<double> width, double spacing,
                          double lineSpacing);
    // Each child's frame within `bounds`, in order.
    static std::vector<QRectF> place(const std::vector<QSizeF>& sizes, const QRectF& bounds, double spacing,
                                     double lineSpacing);

    double flowSpacing() const { return spacing_; }
    double lineSpacing() const { return lineSpacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> idealSizes() const;

    double spacing_;
    double lineSpacing_;
    QList<QLayoutItem*> items_;
};

}  // namespace tavrel::app
