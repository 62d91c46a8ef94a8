#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QAbstractButton>

#include <string>

namespace tavrel::app {

// A 28 × 24 button showing one system symbol, with a tooltip and an active
// look for tools that are switched on.
class IconButton final : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(std::string symbol, QString help, bool active = false, QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return active_; }
    bool isHovered() const { return hover_; }

    struct Look {
        ThemeColour symbol;
        double fillStrength;  // of edgeTint; 0: no fill
        bool operator==(const Look&) const = default;
    };
    static Look lookFor(bool active, bool enabled, bool hover);
    // The help text before its first double space (a keyboard hint follows).
    static QString spokenLabel(const QString& help);

    QSize sizeHint() const override { return {28, 24}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    std::string symbol_;
    bool active_;
    bool hover_ = false;
};

}  // namespace tavrel::app
