#include "Sources/HarrowdeskDiagnostics/Views/SectionHeader.h"

#include "Sources/HarrowdeskDiagnostics/Theme/HoverNotes.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"

#include <QHBoxLayout>

namespace tavrel::app {

SectionHeader::SectionHeader(QString title, std::optional<QString> note, std::optional<Binding<bool>> isOn,
                             int height, int titleIndent, std::function<void()> flipped, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), isOn_(std::move(isOn)) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(titleIndent, 0, 0, 0);
    row->setSpacing(8);
    tag_ = new Tag(title_, Theme::grey);
    setHoverNote(tag_, note.value_or(QString()));
    row->addWidget(tag_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (isOn_) {
        // The section redraws itself after the owner's value has changed.
        Binding<bool> through(
            [bound = *isOn_] { return bound.get(); },
            [this, bound = *isOn_, flipped = std::move(flipped)](bool on) {
                bound.set(on);
                refresh();
                if (flipped) flipped();
            });
        switch_ = new SwitchToggle(QString(), std::move(through));
        row->addWidget(switch_, 0, Qt::AlignVCenter);
    }
    refresh();
}

QString SectionHeader::switchHelp(const QString& title, bool on) {
    return on ? "Leave the " + title + " out." : "Export the " + title + " too.";
}

ThemeColour SectionHeader::titleColour(bool hasSwitch, bool on) {
    return hasSwitch && !on ? Theme::quiet : Theme::grey;
}

void SectionHeader::refresh() {
    const bool on = isOn();
    tag_->setColour(titleColour(hasSwitch(), on));
    if (switch_) {
        switch_->setToolTip(switchHelp(title_, on));
        switch_->update();
    }
}

QWidget* makeOffLine(const QString& text) {
    auto* line = new KitLabel(text, Theme::small, Theme::grey);
    line->setMaxLines(0);
    return line;
}

}  // namespace tavrel::app
