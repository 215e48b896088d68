// Revealing files: how they are grouped for the file manager, the D-Bus call a file manager
// receives on a private session bus, and the fallback that opens the folders when none answers.
#include "platform/desktop/file_revealer.h"

#include "support/qt_application.h"
#include "support/private_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

namespace quarrix {

namespace {

using Paths = std::vector<std::filesystem::path>;

using testing::PrivateBus;

}  // namespace

// Stands in for the file manager on the bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry per ShowItems call, so a test can tell one call with three files from three calls.
    std::vector<QStringList> calls;

public slots:
    // D-Bus matches an incoming call against the slot's name and parameter types, so the unused
    // second string has to stay.
    void ShowItems(const QStringList& uris, const QString&) { calls.push_back(uris); }
};

// Receives what the desktop would open.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST(FileRevealer, GroupsFilesByFolderInOrderAndKeepsTenFolders) {
    // Folders come out in the order they are first met, not sorted: /b leads because its file is
    // named first.
    const auto groups = revealGroups({"/b/1.png", "/a/2.png", "/b/3.png", "/b/1.png"});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].folder, "/b");
    EXPECT_EQ(groups[0].files, (Paths{"/b/1.png", "/b/3.png"})) << "a file named twice is shown once";
    EXPECT_EQ(groups[1].files, Paths{"/a/2.png"});

    // Twelve folders, /f0 to /f11, are two more than are kept, so /f9 is the last one left. The
    // extra /f0 file comes after the limit is reached and must still join its folder.
    Paths spread;
    for (int folder = 0; folder < 12; ++folder) spread.push_back("/f" + std::to_string(folder) + "/x.png");
    spread.push_back("/f0/y.png");
    const auto capped = revealGroups(spread);
    ASSERT_EQ(capped.size(), revealFolderLimit);
    EXPECT_EQ(capped.back().folder, "/f9");
    EXPECT_EQ(capped.front().files, (Paths{"/f0/x.png", "/f0/y.png"})) << "later files of a kept folder still count";
    EXPECT_TRUE(revealGroups({}).empty());
}

TEST(FileRevealer, AsksTheFileManagerOnTheSessionBusAndFallsBackToOpeningFolders) {
    // The private bus has to run before sessionBus() is first called, because Qt keeps the
    // connection it makes then for the whole process.
    PrivateBus bus;
    if (!bus.isRunning()) GTEST_SKIP() << "no dbus-daemon";
    testing::ensureApplication();
    QDBusConnection connection = QDBusConnection::sessionBus();
    ASSERT_TRUE(connection.isConnected());

    OpenedUrls opened;
    // Qt calls the handler by its method's name, which is why open has to be a slot.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    DesktopFileRevealer revealer;

    // Nobody owns the file manager's name yet: the folders open instead.
    revealer.reveal({"/photos/a b.png", "/scans/c.pdf", "/photos/d.png"});
    // Two openings for three files: /photos holds two of them but opens once.
    ASSERT_TRUE(testing::pumpUntil([&] { return opened.urls.size() == 2; }));
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile("/photos"));
    EXPECT_EQ(opened.urls[1], QUrl::fromLocalFile("/scans"));

    FakeFileManager fileManager;
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                          QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is in place, so whoever finds the name owned also finds
    // something to answer at its path.
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    revealer.reveal({"/photos/a b.png", "/scans/c.pdf", "/photos/d.png"});
    ASSERT_TRUE(testing::pumpUntil([&] { return !fileManager.calls.empty(); }));
    // All three files travel in one call, ordered by folder, so d.png moves ahead of c.pdf. The
    // space in the first name is escaped as %20.
    EXPECT_EQ(fileManager.calls[0], (QStringList{"file:///photos/a%20b.png", "file:///photos/d.png", "file:///scans/c.pdf"}));
    // Lets a fallback still waiting in the event loop run before the openings are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.urls.size(), 2u) << "no fallback once the file manager answered";
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

}  // namespace quarrix

#include "file_revealer_test.moc"
