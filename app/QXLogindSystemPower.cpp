/*
 * Asks logind over the system bus to power off and, if any step of that fails or is refused, runs
 * systemctl instead. A false result leaves both reasons in the error text, logind's first.
 */
#include "app/QXLogindSystemPower.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>

bool QXLogindSystemPower::PowerOff(std::string& error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        QDBusInterface logind(QStringLiteral("org.freedesktop.login1"),
                              QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"), bus);
        if (logind.isValid()) {
            // The false is logind's interactive argument: it must not ask the user for
            // authorisation, so a missing permission comes back as an error reply.
            QDBusReply<void> reply = logind.call(QStringLiteral("PowerOff"), false);
            if (reply.isValid())
                return true;
            error = "logind: " + reply.error().message().toStdString();
        } else {
            error = "logind does not answer";
        }
    } else {
        error = "no system bus";
    }
    QProcess p;
    p.start(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
    // A timeout after ten seconds, a crash and a non-zero exit code all count as failure.
    if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    error += "; systemctl poweroff: " +
             (p.error() == QProcess::FailedToStart ? std::string("not started")
                                                   : QString::fromLocal8Bit(p.readAllStandardError())
                                                         .trimmed()
                                                         .toStdString());
    return false;
}
