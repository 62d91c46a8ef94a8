#pragma once

#include <QRectF>
#include <QString>

#include <optional>

class QWidget;

// Where a developer check should click: while recording is on, views keep
// their frames on screen (global coordinates) in one table under a key.
namespace tavrel::app::ClickTargets {

bool isRecording();
void setRecording(bool recording);
// Keeps `widget`'s global frame under `key` now and whenever it moves or
// resizes, while recording is on. Draws nothing and takes no clicks.
void record(QWidget* widget, const QString& key);
std::optional<QRectF> frame(const QString& key);
void clear();

}  // namespace tavrel::app::ClickTargets
