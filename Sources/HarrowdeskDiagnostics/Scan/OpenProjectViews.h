#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "QVXCore/DAW/OpenProjects.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"

class QVBoxLayout;

namespace tavrel::app {

class KitLabel;
class OpenProjectsWatcher;
class ScanViewModel;

// The picture of a session as last saved; without one, its placeholder
// (the DAW's name) and the project file's type.
class SessionPicture final : public QWidget {
    Q_OBJECT
public:
    SessionPicture(std::optional<QImage> image, double radius, std::optional<QString> placeholder,
                   std::optional<QString> fileType, QWidget* parent = nullptr);
    void set(std::optional<QImage> image, std::optional<QString> placeholder, std::optional<QString> fileType);
    const std::optional<QString>& placeholder() const { return placeholder_; }
    QSize sizeHint() const override { return {124, 70}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QImage> image_;
    double radius_;
    std::optional<QString> placeholder_;
    std::optional<QString> fileType_;
};

// Whether a project location names the file of the session read: both
// standardised with their links resolved. None without either.
std::optional<bool> isScannedProject(const ScanViewModel& model, const std::optional<std::filesystem::path>& project);

// The project title as a menu: the projects open in the DAWs to switch to,
// the library, and closing the session read.
class ProjectTitleMenu final : public QAbstractButton {
    Q_OBJECT
public:
    ProjectTitleMenu(QString title, ScanViewModel& model, OpenProjectsWatcher& watcher, QWidget* parent = nullptr);
    void setTitle(QString title);
    MenuEntries entries() const;
    static constexpr const char* help = "Switch to another open project  ⌘O";
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ScanViewModel& model_;
    OpenProjectsWatcher& watcher_;
};

// Each project open in the DAWs with its DAW and a button that reads it.
class OpenProjectsList final : public QWidget {
    Q_OBJECT
public:
    OpenProjectsList(OpenProjectsWatcher& watcher, ScanViewModel& model, std::function<void()> allowAccessibility,
                     QWidget* parent = nullptr);
    void refresh();
    // "Kick Sketch · Logic Pro", one a project, for tests.
    QStringList lines() const;
    // The read buttons, in the list's order.
    QList<QAbstractButton*> readButtons() const;

private:
    OpenProjectsWatcher& watcher_;
    ScanViewModel& model_;
    std::function<void()> allowAccessibility_;
    QVBoxLayout* column_;
    std::vector<OpenProject> shown_;
    bool built_ = false;
};

}  // namespace tavrel::app
