/*
 * Posts one desktop notification per job and routes the answers back. Progress and outcome take
 * the same path: wake the service, build the content, cut it down to what the server can show,
 * draw the picture if pictures are supported, and post. The job's id serves as the key throughout,
 * so an outcome lands on the job's earlier notification and an answer finds its way back to the
 * job or to its stored outputs.
 */
#include "app/notifier.h"

#include "app/notification_art.h"
#include "app/notification_content.h"
#include "platform/notify/artwork_folder.h"

namespace quarrix {

namespace {

// The text must stay parseable by QUuid::fromString, since answer turns the key back into the
// job's id.
QString keyOf(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

DesktopNotification notificationOf(const QString& key, const NotificationContent::Content& content,
                                   const NotificationCenter::Capabilities& can) {
    DesktopNotification notification;
    notification.key = key;
    notification.summary = content.title;
    if (can.body) notification.body = NotificationContent::bodyText(content);
    if (can.actions) notification.actions = content.actions;
    return notification;
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::unique_ptr<FileRevealer> revealer, QObject* parent)
    : QObject(parent), m_revealer(std::move(revealer)) {
    connect(&m_center, &NotificationCenter::actionInvoked, this, &DesktopNotifier::answer);
}

// The artwork folder is cleared before the first picture of this run is drawn. Clearing it later
// would delete files that posted notifications still point to, hence the guard and the call at the
// head of both job methods.
void DesktopNotifier::start() {
    if (m_started) return;
    m_started = true;
    ArtworkFolder::clear();
    m_center.start();
}

void DesktopNotifier::jobProgress(const Progress& progress) {
    start();
    const auto& can = m_center.capabilities();
    const auto content = NotificationContent::progress(progress, can.actions, m_pauseShortcut);
    DesktopNotification notification = notificationOf(keyOf(progress.id), content, can);
    notification.passive = progress.isUpdate;
    notification.resident = true;  // a pressed Pause must not take the job's notification away
    // A picture that could not be made leaves the path empty, and the notification is posted
    // without it.
    if (can.images)
        notification.imageFile = NotificationArt::file(progress.tool, content.status, content.artProgress).value_or(QString());
    m_center.post(std::move(notification));
}

void DesktopNotifier::jobFinished(const QUuid& id, const JobRecord& record) {
    start();
    const auto& can = m_center.capabilities();
    const auto content = NotificationContent::finished(record);
    const QString key = keyOf(id);
    DesktopNotification notification = notificationOf(key, content, can);
    // A stop was the user's own doing: no success chime for it, nor an alarm.
    notification.sound = record.wasStopped    ? DesktopNotification::Sound::None
                         : record.hadFailures ? DesktopNotification::Sound::Warning
                                              : DesktopNotification::Sound::Normal;

    // Keeps the first outputs up to the limit: of 1000 files 300 are stored, of 12 all 12.
    Paths outputs(record.outputs.begin(), record.outputs.begin() + static_cast<std::ptrdiff_t>(
                                                                  std::min(record.outputs.size(), revealLimit)));
    m_outputsByJob[key] = std::move(outputs);
    if (can.images)
        notification.imageFile = NotificationArt::file(record.tool, content.status, content.artProgress,
                                                       NotificationArt::previewCandidate(record.outputs))
                                     .value_or(QString());
    m_center.post(std::move(notification));
}

// Controls are tried first and end the call; what remains is a reveal or an action to ignore.
void DesktopNotifier::answer(const QString& key, const QString& action) {
    if (const auto control = NotificationContent::controlOf(action)) {
        // The state ignores a job that is no longer running, so a late Stop is harmless.
        const QUuid job = QUuid::fromString(key);
        if (!job.isNull() && m_onControl) m_onControl(job, *control);
        return;
    }
    if (action != NotificationContent::showAction && action != NotificationContent::defaultAction) return;
    // Outputs are stored when a job finishes, so a plain click while it still runs finds no entry
    // and does nothing.
    const auto outputs = m_outputsByJob.find(key);
    if (outputs != m_outputsByJob.end() && !outputs->second.empty() && m_revealer) m_revealer->reveal(outputs->second);
}

}  // namespace quarrix
