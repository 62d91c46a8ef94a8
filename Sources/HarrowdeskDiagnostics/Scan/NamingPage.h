#pragma once

#include "Sources/HarrowdeskDiagnostics/Scan/NamingStyle.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tavrel::app {

class KitLabel;
class StyledButton;
class ScanViewModel;

// A borderless text field over a hairline, for patterns and role words.
class UnderlinedField final : public QLineEdit {
    Q_OBJECT
public:
    UnderlinedField(QString placeholder, bool monospaced, std::function<void(const QString&)> edited,
                    QWidget* parent = nullptr);
    // Shows the model's text unless the user is typing in it.
    void show(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The naming page: the style list, the editor of the current style and the
// preview of five sample tracks under it.
class NamingPage final : public QWidget {
    Q_OBJECT
public:
    NamingPage(ScanViewModel& model, QWidget* pageSwitch = nullptr, QWidget* parent = nullptr);
    ~NamingPage() override;
    void refresh();

    QStringList styleNames() const;
    QStringList previewLines() const;
    KitLabel* tokenWarning() const { return tokenWarning_; }
    KitLabel* duplicatesWarning() const { return duplicates_; }
    StyledButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void edit(const std::function<void(NamingProfile&)>& change);
    QWidget* buildEditor();

    ScanViewModel& model_;
    NamingStyleSaver saver_;
    QVBoxLayout* styles_;
    QVBoxLayout* preview_;
    QVBoxLayout* learned_;
    QWidget* learnedSection_ = nullptr;
    UnderlinedField* name_ = nullptr;
    UnderlinedField* pattern_ = nullptr;
    KitLabel* tokenWarning_ = nullptr;
    KitLabel* duplicates_ = nullptr;
    StyledButton* delete_ = nullptr;
    std::vector<std::pair<TrackRole, UnderlinedField*>> roleFields_;
    std::vector<std::function<void()>> refreshers_;
};

}  // namespace tavrel::app
