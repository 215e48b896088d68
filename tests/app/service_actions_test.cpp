// The file-manager actions: what Dolphin, Nemo and Thunar are given, that their commands reach
// "quarrix --service" with the selected files whole, and that switching them on and off touches
// nothing of the user's own.
#include "app/service_actions.h"
#include "catalog/file_kind.h"

#include "support/shell.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QMimeDatabase>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quarrix {

namespace {

namespace fs = std::filesystem;

// Checks the commands and files that offer the program in Dolphin, Nemo and Thunar, using
// temporary data and config folders in place of the user's own. Most tests switch the actions on
// or off with setInstalled, then read the written files back and look for exact pieces of text.
// This constant is an action a user might already have in Thunar; it must survive switching on
// unchanged. The last test stands apart and compares the packaged desktop entry with Qt's MIME
// database.
const std::string userAction = R"(	<action>
		<icon>utilities-terminal</icon>
		<name>Open Terminal Here</name>
		<unique-id>1700000000000000-1</unique-id>
		<command>exo-open --working-directory %f --launch TerminalEmulator</command>
		<description>Example for a custom action &amp; more</description>
		<patterns>*</patterns>
		<startup-notify/>
		<directories/>
	</action>
)";

// Built from userAction so that a test can look for the block within the merged file and for the
// whole file after removal. It has to stay below userAction, since globals in a file are
// initialised in order.
const std::string userUca = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + userAction + "</actions>\n";

// The program path is only written into the files; no test starts it, so it need not exist.
ServiceActions::Places placesIn(const testing::TempFolder& folder, const QString& program = "/opt/quarrix/quarrix") {
    return {folder / "data", folder / "config", program};
}

bool wellFormed(const std::string& xml) {
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd()) reader.readNext();
    // The loop ends at the end of the document and also at the first error, so only this tells
    // them apart. Text that breaks off early counts as an error.
    return !reader.hasError();
}

// Moves on by one character after each match, so overlapping matches count: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

}  // namespace

TEST(ServiceActions, OffersEveryJobToolAndCommonSettings) {
    QStringList data;
    for (const auto& entry : ServiceActions::entries()) data << entry.userData;
    EXPECT_TRUE(data.contains("rotate:rotateLeft"));
    EXPECT_TRUE(data.contains("convert:jpg"));
    EXPECT_TRUE(data.contains("compressVideo"));
    EXPECT_FALSE(data.contains("editPDF")) << "the editor is a window";
    EXPECT_FALSE(data.contains("convert")) << "converting always names a format";
    // removeDuplicates returns how many it removed, so 0 means the values are unique. They have to
    // be, because they also end up in file names and in Thunar's unique ids.
    EXPECT_EQ(data.removeDuplicates(), 0);
}

TEST(ServiceActions, CommandsPassTheProgramAndEveryFileAsSingleWords) {
    // The file managers split the command with shell rules and put the quoted files at %F; sh
    // splits it the same way.
    const ServiceActions::Entry entry{"rotate:rotateLeft", "Rotate Left 90°", InputKind::Image};
    // A space and an apostrophe in one path: the space calls for quoting, and the apostrophe would
    // end a plain single-quoted word.
    const QString command = ServiceActions::command(entry, "/opt/my apps/it's/quarrix");
    EXPECT_TRUE(command.endsWith(" --service rotate:rotateLeft -- %F"));
    // The second "sh" becomes $0, so "$@" starts at the program. The replace puts two quoted files
    // where the final %F stood; its offset is counted in QString characters but used on UTF-8
    // bytes, which agree only while the command is plain ASCII.
    const std::string words = testing::commandOutput(
        "sh -c 'for word in \"$@\"; do echo \"[$word]\"; done' sh " +
        command.toStdString().replace(command.size() - 2, 2, "'/a b/c d.png' /e.png"));
    EXPECT_EQ(words, "[/opt/my apps/it's/quarrix]\n[--service]\n[rotate:rotateLeft]\n[--]\n[/a b/c d.png]\n[/e.png]\n");
    // A path without special characters stays unquoted.
    EXPECT_EQ(ServiceActions::command(entry, "/usr/bin/quarrix"), "/usr/bin/quarrix --service rotate:rotateLeft -- %F");
}

TEST(ServiceActions, SwitchingOnWritesAllThreeAndOffRemovesOnlyOurs) {
    testing::TempFolder folder;
    const auto places = placesIn(folder);
    // These three files belong to the user and exist before switching on, so the end of the test
    // can tell them from what was added.
    const fs::path uca = folder.file("config/Thunar/uca.xml", userUca);
    const fs::path othersMenu = folder.file("data/kio/servicemenus/other.desktop", "[Desktop Entry]\n");
    const fs::path othersAction = folder.file("data/nemo/actions/other.nemo_action", "[Nemo Action]\n");
    EXPECT_FALSE(ServiceActions::isInstalled(places));

    ASSERT_TRUE(ServiceActions::setInstalled(true, places));
    ASSERT_TRUE(ServiceActions::setInstalled(true, places)) << "switching on twice";

    const fs::path dolphin = folder / "data/kio/servicemenus/com.velmora.Quarrix.image.desktop";
    const std::string menu = testing::readFile(dolphin);
    EXPECT_NE(menu.find("MimeType=image/*;\n"), std::string::npos);
    EXPECT_NE(menu.find("X-KDE-Submenu=Quarrix\n"), std::string::npos);
    // The colon of "rotate:rotateLeft" becomes a hyphen in the group name, while the Exec line
    // keeps it.
    EXPECT_NE(menu.find("[Desktop Action rotate-rotateLeft]\nName=Rotate Left 90°\n"), std::string::npos);
    EXPECT_NE(menu.find("Exec=\"/opt/quarrix/quarrix\" --service rotate:rotateLeft -- %F\n"), std::string::npos);
    // Zeroed first, so if stat fails the mode stays 0 and the check below fails too.
    struct stat info {};
    ::stat(dolphin.c_str(), &info);
    EXPECT_TRUE(info.st_mode & S_IXUSR) << "Dolphin runs only executable service menus";

    const std::string nemo = testing::readFile(folder / "data/nemo/actions/com.velmora.Quarrix.compressPDF.nemo_action");
    EXPECT_NE(nemo.find("Exec=/opt/quarrix/quarrix --service compressPDF -- %F\n"), std::string::npos);
    EXPECT_NE(nemo.find("Mimetypes=application/pdf;\n"), std::string::npos);
    EXPECT_NE(nemo.find("Name=Quarrix: Compress PDF\n"), std::string::npos);

    const std::string merged = testing::readFile(uca);
    EXPECT_TRUE(wellFormed(merged));
    EXPECT_NE(merged.find(userAction), std::string::npos) << "the user's action is kept as it was";
    // Counted, not just found: after switching on twice, a second copy would still satisfy a
    // search.
    EXPECT_EQ(count(merged, "<unique-id>com.velmora.Quarrix.resize</unique-id>"), 1u) << "not added twice";
    EXPECT_NE(merged.find("<command>/opt/quarrix/quarrix --service resize -- %F</command>"), std::string::npos);
    EXPECT_NE(merged.find("<name>Text ⇄ Markdown</name>"), std::string::npos);

    // The return value tells whether the actions are installed afterwards, so false is the
    // expected result of switching off.
    EXPECT_FALSE(ServiceActions::setInstalled(false, places));
    EXPECT_FALSE(ServiceActions::isInstalled(places));
    EXPECT_EQ(testing::readFile(uca), userUca) << "back to exactly the user's file";
    EXPECT_TRUE(fs::exists(othersMenu));
    EXPECT_TRUE(fs::exists(othersAction));
    // The full listing shows that nothing else was left behind, whatever its name.
    EXPECT_EQ(folder.entries("data/kio/servicemenus"), std::vector<std::string>{"other.desktop"});
    EXPECT_EQ(folder.entries("data/nemo/actions"), std::vector<std::string>{"other.nemo_action"});
}

TEST(ServiceActions, MakesThunarsFileWhenMissingAndLeavesABrokenOneAlone) {
    testing::TempFolder folder;
    const auto places = placesIn(folder);
    // Neither the Thunar folder nor its file exists here, so both have to be created.
    ASSERT_TRUE(ServiceActions::setInstalled(true, places));
    EXPECT_TRUE(wellFormed(testing::readFile(folder / "config/Thunar/uca.xml")));
    EXPECT_FALSE(ServiceActions::setInstalled(false, places));
    EXPECT_FALSE(ServiceActions::isInstalled(places));

    testing::TempFolder broken;
    // Breaks off inside an element, so it cannot be parsed and there is no sound place to add an
    // action.
    const std::string damaged = "<?xml version=\"1.0\"?>\n<actions>\n<action><name>Half";
    const fs::path uca = broken.file("config/Thunar/uca.xml", damaged);
    // True even though Thunar's file could not be extended: success does not require all three
    // file managers.
    EXPECT_TRUE(ServiceActions::setInstalled(true, placesIn(broken))) << "Dolphin and Nemo still get theirs";
    EXPECT_EQ(testing::readFile(uca), damaged);
}

// "Open With" in a file manager offers the program for the files its tools take: the desktop
// entry names each one's type as the desktop's own database knows it.
TEST(DesktopEntry, ListsTheTypesOfTheFilesTheToolsTake) {
    QFile entry(QStringLiteral(QUARRIX_SOURCE_DIR "/packaging/com.velmora.Quarrix.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QStringList listed;
    // "MimeType=" is 9 characters long, hence mid(9). Empty parts are skipped because such lists
    // usually end with a semicolon.
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("MimeType=")) listed = QString::fromUtf8(line.mid(9)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    ASSERT_FALSE(listed.isEmpty());
    const QMimeDatabase database;
    for (const char* extension : {"png", "jpg", "heic", "webp", "gif", "tiff", "bmp", "svg", "pdf", "mp4", "mov", "mkv",
                                  "webm", "avi", "mp3", "wav", "m4a", "flac", "aac", "ogg", "aiff", "md", "txt", "rtf",
                                  "doc", "docx", "odt", "html"}) {
        // Keeps this list honest: an extension the tools do not take stops the test instead of
        // demanding a type for it.
        ASSERT_TRUE(fileKind(std::string("x.") + extension)) << extension << " is a file the tools take";
        // Matches by name alone, so no file called x.png has to exist.
        const QMimeType type = database.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
        // One type can go by several names, and which is the main one depends on the installed
        // database, so the entry may list either the name or an alias.
        QStringList names = type.aliases();
        names << type.name();
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString& name) { return listed.contains(name); }))
            << extension << ": " << type.name().toStdString();
    }
}

}  // namespace quarrix
