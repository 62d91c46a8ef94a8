#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Binding.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavrel::app {

class SwitchToggle;
class Tag;

// The header row of a sheet or inspector section: the title as a tag with
// its hover note and, when the section can be switched off, a switch at the
// right. Flipping the switch writes the binding, then calls `flipped`.
class SectionHeader final : public QWidget {
    Q_OBJECT
public:
    SectionHeader(QString title, std::optional<QString> note, std::optional<Binding<bool>> isOn, int height,
                  int titleIndent, std::function<void()> flipped, QWidget* parent = nullptr);

    // Whether the section shows its content: no switch, or the switch on.
    bool isOn() const { return !isOn_ || isOn_->get(); }
    bool hasSwitch() const { return isOn_.has_value(); }
    // The switch's help for its state: what flipping it would do.
    static QString switchHelp(const QString& title, bool on);
    // Dim while switched off, grey otherwise.
    static ThemeColour titleColour(bool hasSwitch, bool on);
    // Reads the binding again: title colour and switch help.
    void refresh();

    Tag* tag() const { return tag_; }
    SwitchToggle* switchToggle() const { return switch_; }

private:
    QString title_;
    std::optional<Binding<bool>> isOn_;
    Tag* tag_;
    SwitchToggle* switch_ = nullptr;
};

// The line that stands in for a switched-off section's content.
QWidget* makeOffLine(const QString& text);

}  // namespace tavrel::app
