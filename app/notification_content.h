// What a job notification says and offers: its title, the subtitle and body lines, its buttons
// and its picture's status, built from a job's progress or its finished record. Pure data, so
// every text is checked without a notification server. All notification texts live here.
#pragma once

#include "app/app_services.h"
#include "app/job_record.h"
#include "app/notification_art.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace quarrix {

namespace NotificationContent {

// Button identifiers: the four controls and the reveal.
inline const QString pauseAction = QStringLiteral("pause");
inline const QString resumeAction = QStringLiteral("resume");
inline const QString stopAction = QStringLiteral("stop");
inline const QString cancelAllAction = QStringLiteral("cancelAll");
inline const QString showAction = QStringLiteral("show");
// A plain click on the notification.
inline const QString defaultAction = QStringLiteral("default");

struct Content {
    QString title;
    QString subtitle;
    QString body;
    QList<QPair<QString, QString>> actions;  // identifier, button title
    NotificationArt::Status status = NotificationArt::Status::Running;
    double artProgress = 0;  // the picture's ring and badge: the fraction the title shows
};

// The control a button stands for; nothing for any other identifier.
std::optional<Notifier::Control> controlOf(const QString& action);

// `canAnswer`: whether the server shows buttons. Without them the body stops offering to pause
// or resume "here". `shortcut`: the pause shortcut when this run holds it, else empty and
// not offered.
Content progress(const Notifier::Progress& progress, bool canAnswer = true, const QString& shortcut = {});
Content finished(const JobRecord& record);

// The subtitle and body as one text, for servers that have only a title and a body.
QString bodyText(const Content& content);

}  // namespace NotificationContent

}  // namespace quarrix
