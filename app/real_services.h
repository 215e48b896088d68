// The real services of the running program: the job engine over the processor, options in the
// user's settings, Qt timers, desktop notifications, reveal, sounds and clipboard, file dialogs
// and password dialogs, and the PDF editor's windows.
#pragma once

#include "app/app_services.h"

namespace quarrix {

class ProcessorEngine : public JobEngine {
public:
    Paths expand(const Paths& items, Subfolders subfolders) override;
    Paths files(Tool tool, const Paths& files) override;
    std::vector<ItemResult> run(Tool tool, const Paths& files, const Paths& roots, const ToolOptions& options,
                                JobControl& control, const Processor::ProgressReport& progress) override;
};

class StoredOptions : public OptionsStore {
public:
    ToolOptions load() override { return ToolOptions::load(); }
    void save(const ToolOptions& options) override { options.save(); }
};

class SystemClock : public Clock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    QDateTime currentDateTime() override { return QDateTime::currentDateTime(); }
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override;
};

class FileDialogs : public FileChooser {
public:
    Paths choose(const Request& request) override;

private:
    // Each chooser opens where the last one was confirmed, for the rest of the run.
    QString m_lastFolder;
};

AppServices defaultAppServices();

}  // namespace quarrix
