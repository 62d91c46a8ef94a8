#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Binding.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace tavrel::app {

class ElidedLine;
class KitLabel;
class SectionHeader;

// Dims the window it covers and holds one sheet in its middle, with a
// hairline around it; it follows its parent's size. Subclasses decide when
// a sheet shows.
class SheetHost : public QWidget {
    Q_OBJECT
public:
    explicit SheetHost(QWidget* parent);

protected:
    QWidget* shown() const { return sheet_; }
    // Shows `sheet` (made with this host as parent) in the middle, focused.
    void present(QWidget* sheet);
    // Takes the sheet away; nothing when none shows.
    void dismissSheet();
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    QWidget* sheet_ = nullptr;
};

// The whole frame of a sheet: title, summary, hairline, content, then a
// hairline and the footer row pinned to the bottom. The caller sizes it.
// Inside it the tint of selections is the ink colour.
class SheetFrame final : public QWidget {
    Q_OBJECT
public:
    SheetFrame(QString title, QString summary, QWidget* content, QList<QWidget*> footer, QWidget* parent = nullptr);

    static constexpr TextStyle titleStyle{22, QFont::Normal, false, false, -0.4};
    static constexpr int padding = 28;

    KitLabel* summaryLabel() const { return summary_; }
    QWidget* footerRow() const { return footer_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void applyTint();
    KitLabel* summary_;
    QWidget* footer_;
};

// The rounded card a section's body sits in, or a plain full-width stack.
class SectionCard final : public QWidget {
    Q_OBJECT
public:
    SectionCard(QWidget* item, bool plain, QWidget* parent = nullptr);
    bool isPlain() const { return plain_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool plain_;
};

// One titled section of a sheet or option pane: a caption, an optional
// on/off switch, and the content in a card (or plain). While switched off
// the off line stands in for the content, or nothing does.
class SheetSection final : public QWidget {
    Q_OBJECT
public:
    SheetSection(QString title, std::optional<QString> note, std::optional<Binding<bool>> isOn,
                 std::optional<QString> offLine, bool plain, QWidget* content, QWidget* parent = nullptr);

    static constexpr int headerHeight = 14;
    static int spacingFor(bool plain) { return plain ? 12 : 8; }

    SectionHeader* header() const { return header_; }
    // The card holding the content, and the one holding the off line (none without one).
    SectionCard* contentCard() const { return contentCard_; }
    SectionCard* offLineCard() const { return offLineCard_; }
    // Reads the binding again, for a change made elsewhere.
    void refresh();

private:
    SectionHeader* header_;
    SectionCard* contentCard_;
    SectionCard* offLineCard_ = nullptr;
};

// One labelled row of an option pane: a label in a column 88 points wide,
// then the control at its own width.
class SettingRow final : public QWidget {
    Q_OBJECT
public:
    SettingRow(QString label, std::optional<QString> note, QWidget* control, QWidget* parent = nullptr);

    static constexpr int labelWidth = 88;
    static constexpr int spacing = 14;
    ElidedLine* label() const { return label_; }

private:
    ElidedLine* label_;
};

}  // namespace tavrel::app
