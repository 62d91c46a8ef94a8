#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Binding.h"

#include <QWidget>

class QLineEdit;

namespace tavrel::app {

class SymbolButton;

// The kit's filter box: a magnifier, a borderless field and a clear button
// while there is text. The binding is its only link to the page; Return
// neither submits nor clears.
class SearchField final : public QWidget {
    Q_OBJECT
public:
    SearchField(QString prompt, Binding<QString> text, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    QWidget* clearButton() const { return clear_; }
    // Reads the text again (the page calls it when its model changes).
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void restyle();
    Binding<QString> text_;
    QLineEdit* field_;
    QWidget* clear_;
};

}  // namespace tavrel::app
