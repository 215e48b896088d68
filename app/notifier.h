// Job notifications on the Linux desktop: one notification per job, posted through the session's
// notification server, replaced as the job moves on and once more by its outcome. The buttons'
// answers become control requests for the application state; "Show in Files" and a plain click
// on a finished job's notification reveal its outputs.
#pragma once

#include "app/app_services.h"
#include "platform/desktop/desktop_services.h"
#include "platform/notify/notification_center.h"

#include <QObject>

#include <map>
#include <memory>

namespace quarrix {

class DesktopNotifier : public QObject, public Notifier {
    Q_OBJECT

public:
    // At most this many outputs of a finished job are revealed.
    static constexpr std::size_t revealLimit = 300;

    explicit DesktopNotifier(std::unique_ptr<FileRevealer> revealer, QObject* parent = nullptr);

    void setControlHandler(ControlHandler handler) override { m_onControl = std::move(handler); }
    // Nothing to ask on Linux: the first outside request only wakes the notification service,
    // which clears pictures an earlier run left behind and asks the server what it can show.
    void requestPermissionIfNeeded() override { start(); }
    void setPauseShortcut(const QString& keys) override { m_pauseShortcut = keys; }
    void jobProgress(const Progress& progress) override;
    void jobFinished(const QUuid& id, const JobRecord& record) override;
    bool isDelivering() const override { return m_center.isDelivering(); }
    // Each last call to the server may take this long before the program leaves anyway.
    void finishUp() override { m_center.finishUp(500); }

    NotificationCenter& center() { return m_center; }

private:
    void start();
    void answer(const QString& key, const QString& action);

    std::unique_ptr<FileRevealer> m_revealer;
    NotificationCenter m_center;
    ControlHandler m_onControl;
    QString m_pauseShortcut;
    bool m_started = false;
    // Outputs of finished jobs (the first 300 are all a reveal shows), by the notification's key.
    std::map<QString, Paths> m_outputsByJob;
};

}  // namespace quarrix
