/*
 * Runs a function on the Qt application's thread and returns when it is done.
 */
#include "dialogs/QXUiThread.h"

#include <QCoreApplication>
#include <QThread>

bool QXIsUiThread()
{
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

void QXRunOnUiThread(const std::function<void()>& f)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock; without an application f
    // runs here.
    if (!app || QThread::currentThread() == app->thread())
        f();
    else
        QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}
