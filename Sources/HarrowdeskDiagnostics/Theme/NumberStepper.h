#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Binding.h"

#include <QWidget>

#include <cstdint>

namespace tavrel::app {

class StyledButton;
class KitLabel;

// A whole number within a closed range, stepped by a minus and a plus text
// button (one step a click), with an optional unit word after it.
class NumberStepper final : public QWidget {
    Q_OBJECT
public:
    NumberStepper(Binding<std::int64_t> value, std::int64_t lowest, std::int64_t highest, QString unit = {},
                  QWidget* parent = nullptr);
    static std::int64_t stepDown(std::int64_t value, std::int64_t lowest) { return std::max(value - 1, lowest); }
    static std::int64_t stepUp(std::int64_t value, std::int64_t highest) { return std::min(value + 1, highest); }
    // "%lld".
    QString shownValue() const;
    StyledButton* minusButton() const { return minus_; }
    StyledButton* plusButton() const { return plus_; }
    // Reads the value again (the page calls it when its model changes).
    void refresh();

private:
    Binding<std::int64_t> value_;
    std::int64_t lowest_, highest_;
    StyledButton* minus_;
    StyledButton* plus_;
    KitLabel* shown_;
};

}  // namespace tavrel::app
