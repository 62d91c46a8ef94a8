#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Naming/NameCompletion.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Transition.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::app {

class StyledButton;

// The inline rename field: plain text over a faint underline that turns
// into a borderless text field on a click. Return keeps the entry, Esc
// cancels, and moving focus away keeps it too. While typing it completes
// from a word list, showing the rest of the first matching word as a faded
// tail that Return accepts. Beside it: a menu of other names and "undo".
// The owner holds the name; the field only reports through callbacks.
class EditableName final : public QWidget {
    Q_OBJECT
public:
    // A decoding reveal: `start` in seconds since 2001-01-01 UTC, `delay`
    // seconds after it. Until the decoding effect exists the reveal shows
    // its still form, the plain name, once the delay has passed.
    struct Reveal {
        double start = 0;
        double delay = 0;
    };
    // What the owner passes in, afresh at each of its redraws.
    struct Fields {
        QString original;
        bool isEdited = false;
        bool unchanged = false;
        QString placeholder;
        std::function<void(const QString&)> onCommit;
        std::function<void()> onRevert;  // none: no "undo"
        std::function<void()> onFocus;
        std::optional<Reveal> reveal;
        std::vector<NameOption> options;
        std::function<void(const NameOption&)> onPick;  // none: no menu
        std::function<std::vector<std::string>()> completions;
    };

    static constexpr const char* fieldHelp = "Type to change the name. Return keeps it, Esc cancels.";
    static constexpr const char* menuHelp = "Choose a name, or click the name to type one.";
    static constexpr const char* undoHelp = "Go back to the suggested name.";
    static constexpr double fadeDuration = 0.12;
    static constexpr double revealDuration = 0.55;

    explicit EditableName(Fields fields, bool startEditing = false, platform::Clock& clock = platform::clock(),
                          QWidget* parent = nullptr);

    // The owner's redraw: new inputs, the field's own state kept. A new
    // original replaces the draft unless the field has focus.
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    const QString& draft() const { return draft_; }
    bool isEditing() const { return editing_; }
    bool isFocused() const { return focused_; }
    bool isHovered() const { return hover_; }
    bool isBackedOff() const { return backedOff_; }
    const std::vector<std::string>& words() const { return words_; }
    // The word the draft completes to, while editing and not backed off.
    std::optional<QString> suggestion() const;
    // What the faded tail shows after the typed characters.
    QString completionTail() const;
    // What the reveal draws now: nothing before its delay, without a
    // reveal, or while focused.
    QString revealText() const;

    // The text colour, the first rule that applies; none: fully transparent.
    static std::optional<ThemeColour> textColourFor(bool revealGiven, bool focused, bool draftEmpty, bool unchanged);
    std::optional<ThemeColour> textColour() const;
    static double underlineOpacityFor(bool focused, bool hover, bool draftEmpty);
    double underlineOpacity() const;
    static double menuOpacityFor(bool hover) { return hover ? 0.9 : 0.35; }
    double menuOpacity() const;

    QWidget* nameField() const { return nameField_; }
    QLineEdit* textField() const { return textField_; }
    QAbstractButton* optionsButton() const { return optionsButton_; }
    StyledButton* undoButton() const { return undoButton_; }

    // Starts editing as a click on the name does.
    void beginEditing();
    // The commit check: a trimmed, non-empty entry that differs from the
    // original goes to the owner, at most once per editing.
    void commit();
    // What the options menu holds, for showing and for tests.
    struct MenuItem {
        QString title;
        NameOption option;
    };
    std::vector<MenuItem> menuItems() const;
    void pick(const NameOption& option);

private:
    friend class NameLineEdit;
    friend class NameArea;
    void setDraft(const QString& draft);
    void typed(const QString& text);
    void submit();
    void cancel();
    void setFocused(bool focused);
    void setHover(bool hover);
    void refreshParts();
    void scheduleReveal();
    void animateTo(EasedValue& glide, double target);
    void openMenu();

    Fields fields_;
    platform::Clock& clock_;
    QString draft_;
    bool hover_ = false;
    bool focused_ = false;
    bool editing_ = false;
    std::vector<std::string> words_;
    bool backedOff_ = false;
    std::size_t typedCount_ = 0;
    // Sent to the owner since this editing began.
    std::optional<QString> sent_;
    EasedValue underline_;
    EasedValue menu_;

    QWidget* nameField_;
    QLineEdit* textField_ = nullptr;
    QAbstractButton* optionsButton_;
    StyledButton* undoButton_;
    QTimer frames_;
    QTimer revealDue_;
};

}  // namespace tavrel::app
