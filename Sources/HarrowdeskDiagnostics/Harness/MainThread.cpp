#include "Sources/HarrowdeskDiagnostics/Harness/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tavrel::app::MainThread {

bool isMain() {
    auto* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

bool call(const std::function<bool()>& check) {
    if (isMain()) return check();
    bool result = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { result = check(); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace tavrel::app::MainThread
