// Renders and writes notification pictures, as the notifier does for every post:
//   quarrix_art_bench <count> [preview picture]
// Prints the mean time per card in milliseconds. Pictures go to a temporary runtime folder that
// is removed afterwards.
#include "app/notification_art.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>

int main(int argc, char** argv) {
    using namespace quarrix;
    if (argc < 2) {
        std::fputs("usage: quarrix_art_bench <count> [preview picture]\n", stderr);
        return 64;
    }
    const int count = std::max(1, std::atoi(argv[1]));
    std::optional<std::filesystem::path> preview;
    if (argc > 2) preview = argv[2];
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());

    QElapsedTimer timer;
    timer.start();
    for (int index = 0; index < count; ++index) {
        const auto status = preview ? NotificationArt::Status::Done : NotificationArt::Status::Running;
        if (!NotificationArt::file(Tool::Rotate, status, (index % 100) / 100.0, preview)) {
            std::fputs("could not make the picture\n", stderr);
            return 1;
        }
    }
    const double perCard = static_cast<double>(timer.nsecsElapsed()) / 1e6 / count;

    // Where the time goes: drawing alone, and encoding the drawn card.
    const QImage thumbnail = preview ? NotificationArt::thumbnail(*preview) : QImage();
    timer.restart();
    QImage card;
    for (int index = 0; index < count; ++index) card = NotificationArt::render(Tool::Rotate, NotificationArt::Status::Running, 0.5, thumbnail);
    const double drawing = static_cast<double>(timer.nsecsElapsed()) / 1e6 / count;
    timer.restart();
    for (int index = 0; index < count; ++index) card.save(runtime.filePath(QStringLiteral("encode.png")), "PNG", NotificationArt::pngQuality);
    const double encoding = static_cast<double>(timer.nsecsElapsed()) / 1e6 / count;
    std::printf("%.2f ms per card%s (drawing %.2f ms, PNG %.2f ms)\n", perCard, preview ? " with preview" : "", drawing,
                encoding);
    return 0;
}
