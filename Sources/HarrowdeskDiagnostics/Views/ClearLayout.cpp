#include "Sources/HarrowdeskDiagnostics/Views/ClearLayout.h"

#include <QLayout>
#include <QWidget>

namespace tavrel::app {

void clearLayout(QLayout* layout) {
    while (auto* item = layout->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace tavrel::app
