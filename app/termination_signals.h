// SIGTERM, SIGINT and SIGHUP for the desktop program: each becomes one call of `terminationRequested` on
// the main thread, so a session that ends or a `kill` takes the same clean way out as the
// quit command, without its question.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace quarrix {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers for the life of the object; only one may exist at a time.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace quarrix
