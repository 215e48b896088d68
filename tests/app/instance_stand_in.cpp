// A stand-in for the running copy in the hand-over tests: it claims the channel as the program
// does and writes a line to the log file it is given for each request it acts on, so a test can
// count exactly what arrived. Acting on a request whose arguments mention "hold-dialog" keeps a
// modal dialog open for 10 s (as a password prompt would); "hold-busy" keeps the main thread
// busy for 10 s (as a slow job start would).
//   instance_stand_in LOG
#include "app/instance_channel.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

FILE* logFile = nullptr;

void note(const QString& line) {
    std::fprintf(logFile, "%s\n", line.toStdString().c_str());
    std::fflush(logFile);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !(logFile = std::fopen(argv[1], "a"))) return 64;
    QApplication application(argc, argv);
    quarrix::InstanceChannel channel;
    switch (channel.claim()) {
    case quarrix::InstanceChannel::Claim::Claimed: break;
    case quarrix::InstanceChannel::Claim::Taken: note("taken"); return 1;
    case quarrix::InstanceChannel::Claim::Unavailable: note("unavailable " + channel.problem()); return 1;
    }
    QObject::connect(&channel, &quarrix::InstanceChannel::requested, &application,
                     [](const QStringList& arguments, const QString&, const QString&) {
                         const QString request = arguments.join(' ');
                         note("handled " + request);
                         if (request.contains("hold-dialog")) {
                             QDialog dialog;
                             dialog.setModal(true);
                             QTimer::singleShot(10'000, &dialog, &QDialog::accept);
                             dialog.exec();
                         } else if (request.contains("hold-busy")) {
                             std::this_thread::sleep_for(std::chrono::seconds(10));
                         }
                         note("done " + request);
                     });
    note("ready");
    return QApplication::exec();
}
