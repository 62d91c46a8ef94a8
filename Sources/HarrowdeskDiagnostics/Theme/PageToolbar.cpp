#include "Sources/HarrowdeskDiagnostics/Theme/PageToolbar.h"

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/WindowDragArea.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tavrel::app {

namespace {

// A 1 × 20 point bar in Theme::line.
class Divider final : public QWidget {
public:
    Divider() { setFixedSize(1, 20); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::line.color()); }
};

}  // namespace

bool PageToolbar::leadingIsPresent(const QWidget* leading) {
    if (!leading) return false;
    if (auto* maybe = dynamic_cast<const MaybeView*>(leading)) return !maybe->isAbsent();
    return true;
}

PageToolbar::PageToolbar(QWidget* leading, QWidget* trailing, QWidget* pageSwitch, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    drag_ = new WindowDragArea(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(6);
    if (pageSwitch) {
        row->addWidget(pageSwitch);
        if (leadingIsPresent(leading)) {
            // 6 of row spacing plus 12 of padding on each side.
            row->addSpacing(12);
            divider_ = new Divider;
            row->addWidget(divider_);
            row->addSpacing(12);
        } else {
            row->addSpacing(14 - row->spacing());
        }
    }
    if (leading) row->addWidget(leading);
    // Spacers take no row spacing of their own: 6 + 12 + 6 at the least.
    row->addSpacing(18);
    row->addStretch(1);
    if (trailing) row->addWidget(trailing);
    drag_->lower();
}

void PageToolbar::resizeEvent(QResizeEvent*) { drag_->setGeometry(rect()); }

}  // namespace tavrel::app
