#pragma once

#include "main/Model.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>

namespace tavrel::uninstaller {

class Pill;

// The 16-point box and its label; what it shows is the model's, not its own.
class EverythingBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit EverythingBox(const QString& label, QWidget* parent = nullptr);
    void setOn(bool on);
    bool on() const { return on_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool on_ = false;
};

// One line of text, shortened in the middle when it does not fit.
class MiddleElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

// The uninstaller's window content, 460 × 268, showing a `Model` stage by
// stage. It does no work of its own: its controls call the model or `close`.
class UninstallView : public QWidget {
    Q_OBJECT
public:
    using Close = std::function<void()>;
    static constexpr int width = 460;
    static constexpr int height = 268;

    // Without `close`, "Cancel" and "Done" end the application.
    explicit UninstallView(Model& model, Close close = {}, QWidget* parent = nullptr);

    QString title() const;

    // `path` with a leading `home` followed by "/" shown as "~".
    static QString displayPath(const QString& path, const QString& home);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void sync();

    Model& model_;
    Close close_;
    QLabel* title_;
    QLabel* message_;
    QWidget* checkboxRow_;
    EverythingBox* checkbox_;
    std::array<MiddleElidedLabel*, 4> rows_{};
    Pill* openTrash_;
    Pill* cancel_;
    QLabel* removing_;
    Pill* uninstall_;
    Pill* tryAgain_;
    Pill* done_;
};

}  // namespace tavrel::uninstaller
