/*
 * Adds the program's tools to the context menus of Dolphin, Nemo and Thunar, and takes them out
 * again. The list from entries() is the single source: it becomes one service menu per input kind
 * for Dolphin, one action file per entry for Nemo, and a set of elements inside Thunar's shared
 * uca.xml. Installing first removes whatever carries our prefix and then writes the full set, so
 * repeating it leaves no duplicates. Thunar's file also holds the user's own actions, so it is
 * edited by text position and the rest stays as it was.
 */
#include "app/service_actions.h"

#include "app/app_texts.h"
#include "catalog/option_enums.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <cstdlib>
#include <optional>
#include <system_error>

namespace quarrix::ServiceActions {

namespace {

namespace fs = std::filesystem;

// This prefix with a dot after it marks what is ours, both in file names and in Thunar's
// unique-id. If it changes, entries installed under the old one are no longer recognised or
// removed.
const QString prefix = QStringLiteral("com.velmora.Quarrix");
const QString menuTitle = QStringLiteral("Quarrix");
const QString icon = QStringLiteral("com.velmora.Quarrix");

// What each kind of input looks like to the file managers' matching rules.
struct KindMatch {
    // Becomes part of the Dolphin file name, so two kinds with the same slug would overwrite each
    // other's menu.
    QString slug;
    QStringList mimeTypes;
    QString thunarPatterns;
    QStringList thunarConditions;  // Thunar's appearance conditions
};

// Dolphin and Nemo match by MIME type, while Thunar needs both a name pattern and a condition.
// Where the pattern is "*", the condition alone does the narrowing; where a kind has no condition
// of its own, as with PDF, the pattern narrows the broad "other-files".
KindMatch matchOf(InputKind kind) {
    const QStringList documents = {QStringLiteral("text/*"), QStringLiteral("application/rtf"),
                                   QStringLiteral("application/msword"),
                                   QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
                                   QStringLiteral("application/vnd.oasis.opendocument.text")};
    const QString pdf = QStringLiteral("application/pdf");
    switch (kind) {
    case InputKind::Image: return {QStringLiteral("image"), {QStringLiteral("image/*")}, QStringLiteral("*"), {QStringLiteral("image-files")}};
    case InputKind::Pdf: return {QStringLiteral("pdf"), {pdf}, QStringLiteral("*.pdf;*.PDF"), {QStringLiteral("other-files")}};
    case InputKind::ImageOrPDF:
        return {QStringLiteral("image-pdf"), {QStringLiteral("image/*"), pdf}, QStringLiteral("*"),
                {QStringLiteral("image-files"), QStringLiteral("other-files")}};
    case InputKind::Lottie:
        return {QStringLiteral("lottie"), {QStringLiteral("application/json"), QStringLiteral("application/zip")},
                QStringLiteral("*.json;*.lottie"), {QStringLiteral("text-files"), QStringLiteral("other-files")}};
    case InputKind::Svg: return {QStringLiteral("svg"), {QStringLiteral("image/svg+xml")}, QStringLiteral("*.svg;*.SVG"), {QStringLiteral("image-files")}};
    case InputKind::Video: return {QStringLiteral("video"), {QStringLiteral("video/*")}, QStringLiteral("*"), {QStringLiteral("video-files")}};
    case InputKind::Audio: return {QStringLiteral("audio"), {QStringLiteral("audio/*")}, QStringLiteral("*"), {QStringLiteral("audio-files")}};
    case InputKind::Gif: return {QStringLiteral("gif"), {QStringLiteral("image/gif")}, QStringLiteral("*.gif;*.GIF"), {QStringLiteral("image-files")}};
    case InputKind::Document:
        return {QStringLiteral("document"), documents, QStringLiteral("*"), {QStringLiteral("text-files"), QStringLiteral("other-files")}};
    case InputKind::DocumentOrPDF:
        return {QStringLiteral("document-pdf"), documents + QStringList{pdf}, QStringLiteral("*"),
                {QStringLiteral("text-files"), QStringLiteral("other-files")}};
    }
    return {};
}

// Joins tool and setting with a colon as the entry's user data, the form the command line carries
// after --service.
template <typename E>
Entry settingEntry(Tool tool, E value, const QString& title) {
    return {toQString(rawValue(tool)) + QLatin1Char(':') + toQString(rawValue(value)), title, inputKind(tool)};
}

// A program path as one word for a shell-like command line (Nemo and Thunar split theirs with
// shell rules, without running a shell).
QString shellWord(const QString& word) {
    // Characters that a shell reads as themselves. A word made of nothing else stays bare, and
    // anything else is quoted whole.
    static const QString plain = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._+-:");
    // An empty word has to be quoted as '' or it would vanish from the command line.
    bool safe = !word.isEmpty();
    for (QChar c : word) safe = safe && plain.contains(c);
    if (safe) return word;
    QString quoted = word;
    // A single quote cannot appear inside single quotes, so the string is closed, an escaped quote
    // added, and the string opened again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The desktop-entry form: double quotes with \ " ` $ escaped, then every backslash doubled again
// for the key file, and % doubled for the field codes.
QString desktopExecWord(const QString& word) {
    QString quoted;
    for (QChar c : word) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Must follow the escaping above, so that the backslashes added there are doubled too: $
    // becomes \$ and then \\$, and a literal backslash ends up as four. The key file reader undoes
    // one layer and the Exec parser the other.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

QString serviceArguments(const Entry& entry) {
    // Starts with a space because it is appended directly to the quoted program. The file manager
    // replaces %F with the selected files, and the -- before it keeps a name that begins with a
    // dash from looking like an option.
    return QStringLiteral(" --service ") + entry.userData + QStringLiteral(" -- %F");
}

// Works on a copy, so the entry's user data keeps its colon for the command line. The result names
// files, Dolphin action groups and Thunar ids.
QString idOf(const Entry& entry) { return QString(entry.userData).replace(QLatin1Char(':'), QLatin1Char('-')); }

QString pathText(const fs::path& path) { return QString::fromStdString(path.string()); }

fs::path dolphinFolder(const Places& places) { return places.dataHome / "kio" / "servicemenus"; }
fs::path nemoFolder(const Places& places) { return places.dataHome / "nemo" / "actions"; }
fs::path thunarFile(const Places& places) { return places.configHome / "Thunar" / "uca.xml"; }

// QSaveFile writes beside the target and replaces it on commit, so a failed write leaves the old
// file intact. A folder that could not be created shows up as a failed open.
bool writeFile(const fs::path& file, const QByteArray& data, QFileDevice::Permissions permissions) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    QSaveFile save(pathText(file));
    if (!save.open(QIODevice::WriteOnly)) return false;
    save.write(data);
    if (!save.commit()) return false;
    return QFile::setPermissions(pathText(file), permissions);
}

// The MIME types apply to the whole file, which is why entries are grouped by kind. The ids listed
// under Actions must match the names of the action groups below, or Dolphin will not find them.
QByteArray dolphinMenu(InputKind kind, const std::vector<const Entry*>& group, const QString& program) {
    QString text = QStringLiteral("[Desktop Entry]\nType=Service\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\nMimeType=") + matchOf(kind).mimeTypes.join(QLatin1Char(';')) +
                   QStringLiteral(";\nX-KDE-Submenu=") + menuTitle + QStringLiteral("\nActions=");
    for (const Entry* entry : group) text += idOf(*entry) + QLatin1Char(';');
    text += QLatin1Char('\n');
    for (const Entry* entry : group) {
        text += QStringLiteral("\n[Desktop Action ") + idOf(*entry) + QStringLiteral("]\nName=") + entry->title +
                QStringLiteral("\nIcon=") + icon + QStringLiteral("\nExec=") + desktopExecWord(program) +
                serviceArguments(*entry) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

// The name carries the program's title in front, where the other two menus use a submenu. The
// program path is quoted by shellWord, and Quote=double asks Nemo to quote the file names it fills
// in.
QByteArray nemoAction(const Entry& entry, const QString& program) {
    return (QStringLiteral("[Nemo Action]\nName=") + menuTitle + QStringLiteral(": ") + entry.title +
            QStringLiteral("\nComment=") + entry.title + QStringLiteral(" with Quarrix\nExec=") + command(entry, program) +
            QStringLiteral("\nIcon-Name=") + icon + QStringLiteral("\nSelection=notnone\nMimetypes=") +
            matchOf(entry.kind).mimeTypes.join(QLatin1Char(';')) + QStringLiteral(";\nQuote=double\n"))
        .toUtf8();
}

// Titles, patterns and the command are escaped for XML, since a quoted program path may hold
// characters such as & or <. The unique-id begins with our prefix and a dot, which is what
// readThunar looks for later.
QString thunarAction(const Entry& entry, const QString& program) {
    const KindMatch match = matchOf(entry.kind);
    QString text = QStringLiteral("<action>\n\t<icon>") + icon + QStringLiteral("</icon>\n\t<name>") +
                   entry.title.toHtmlEscaped() + QStringLiteral("</name>\n\t<submenu>") + menuTitle +
                   QStringLiteral("</submenu>\n\t<unique-id>") + prefix + QLatin1Char('.') + idOf(entry) +
                   QStringLiteral("</unique-id>\n\t<command>") + command(entry, program).toHtmlEscaped() +
                   QStringLiteral("</command>\n\t<description>") + entry.title.toHtmlEscaped() +
                   QStringLiteral(" with Quarrix</description>\n\t<patterns>") + match.thunarPatterns.toHtmlEscaped() +
                   QStringLiteral("</patterns>\n");
    // Conditions are empty elements named after the file class, such as <image-files/>.
    for (const QString& condition : match.thunarConditions) text += QStringLiteral("\t<") + condition + QStringLiteral("/>\n");
    return text + QStringLiteral("</action>\n");
}

// Where each <action> element of a uca.xml starts and ends, and whether it is one of ours.
struct ActionSpan {
    // Offsets into the document's text; end is one past the closing tag, so the length is end
    // minus begin.
    qint64 begin = 0;
    qint64 end = 0;
    bool ours = false;
};

// The offsets belong to the text as it was read; after an edit they have to be corrected, as
// writeThunar does for the closing tag.
struct ThunarDocument {
    QString text;
    std::vector<ActionSpan> actions;
    qint64 closingTag = -1;  // where </actions> starts
};

// A missing file yields an empty document ready to be filled. One that cannot be opened or parsed
// yields nothing, so that callers do not replace a user's actions with a file they could not
// understand.
std::optional<ThunarDocument> readThunar(const fs::path& file) {
    QFile input(pathText(file));
    ThunarDocument document;
    if (!input.exists()) {
        document.text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");
        document.closingTag = document.text.indexOf(QStringLiteral("</actions>"));
        return document;
    }
    if (!input.open(QIODevice::ReadOnly)) return std::nullopt;
    document.text = QString::fromUtf8(input.readAll());

    // Reads the decoded string and not the raw bytes, because the reader's offsets are used as
    // positions in that same string.
    QXmlStreamReader reader(document.text);
    ActionSpan current;
    int depth = 0;
    QString element;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        const qint64 offset = reader.characterOffset();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            element = reader.name().toString();
            // The depth counts open elements: actions is 1, action is 2 and its children are 3.
            // Testing it keeps elements of the same name nested elsewhere from being taken for
            // actions.
            if (depth == 2 && element == QLatin1String("action")) {
                // characterOffset is just past the start tag; step back to its '<'.
                current = ActionSpan{document.text.lastIndexOf(QLatin1Char('<'), offset - 1), 0, false};
            } else if (depth == 3 && element == QLatin1String("unique-id")) {
                // readElementText also consumes the closing tag, so the end branch below does not
                // see it; the depth is lowered here to keep the count right.
                current.ours = reader.readElementText().startsWith(prefix + QLatin1Char('.'));
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2 && reader.name() == QLatin1String("action")) {
                current.end = offset;
                document.actions.push_back(current);
            } else if (depth == 1 && reader.name() == QLatin1String("actions")) {
                document.closingTag = document.text.lastIndexOf(QLatin1Char('<'), offset - 1);
            }
            --depth;
        }
    }
    // Without a closing tag there is no place to insert actions, so that counts as unreadable as
    // well.
    if (reader.hasError() || document.closingTag < 0) return std::nullopt;
    return document;
}

// Our actions taken out (with the line each stood on) and, when installing, the new set added
// before </actions>.
bool writeThunar(const Places& places, bool installed) {
    const fs::path file = thunarFile(places);
    // Removing from a file that does not exist is already done, and must not create one.
    if (!installed && !fs::exists(file)) return true;
    auto document = readThunar(file);
    if (!document) return false;
    QString text = document->text;
    qint64 closing = document->closingTag;
    // Goes from the last action to the first, so that a removal does not shift the offsets of the
    // spans still to come.
    for (auto span = document->actions.rbegin(); span != document->actions.rend(); ++span) {
        if (!span->ours) continue;
        qint64 begin = span->begin;
        qint64 end = span->end;
        while (begin > 0 && (text[begin - 1] == QLatin1Char('\t') || text[begin - 1] == QLatin1Char(' '))) --begin;
        if (end < text.size() && text[end] == QLatin1Char('\n')) ++end;
        text.remove(begin, end - begin);
        // The closing tag moves up by what was cut. For example, an action at 100 to 300 with one
        // tab before it and a line break after it is cut from 99 to 301, and a closing tag at 500
        // moves to 298.
        if (closing > begin) closing -= end - begin;
    }
    if (installed) {
        QString ours;
        for (const Entry& entry : entries()) ours += thunarAction(entry, places.program);
        // When the closing tag shares its line with other text, the new actions start on a line of
        // their own.
        if (closing > 0 && text[closing - 1] != QLatin1Char('\n')) ours.prepend(QLatin1Char('\n'));
        text.insert(closing, ours);
    }
    // Unchanged text is not written again, so the user's file keeps its timestamp and permissions.
    if (text == document->text && fs::exists(file)) return true;
    return writeFile(file, text.toUtf8(), QFile::ReadOwner | QFile::WriteOwner);
}

// The dot after the prefix keeps out names that merely begin with the same letters. A folder that
// does not exist gives an empty list, because the error code version of the iterator starts at its
// end instead of throwing.
std::vector<fs::path> ourFiles(const fs::path& folder, const QString& suffix) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, error)) {
        const QString name = QString::fromStdString(item.path().filename().string());
        if (name.startsWith(prefix + QLatin1Char('.')) && name.endsWith(suffix)) files.push_back(item.path());
    }
    return files;
}

fs::path environmentFolder(const char* name, const char* fallbackUnderHome) {
    const char* value = std::getenv(name);
    // An unset, empty or relative value is passed over for the default under the home folder.
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / fallbackUnderHome;
}

}  // namespace

// Built once and kept for the rest of the run, so the pointers that setInstalled collects into its
// groups stay valid.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> list = [] {
        std::vector<Entry> made;
        for (Tool tool : allTools()) {
            if (opensEditor(tool)) continue;  // the editor is a window, not a job
            // Converting needs a target format, so there is no plain entry for this tool, just one
            // for each of these three formats.
            if (tool == Tool::Convert) {
                for (ImageFormat format : {ImageFormat::Jpg, ImageFormat::Png, ImageFormat::Webp})
                    made.push_back(settingEntry(tool, format, QStringLiteral("Convert to ") + toQString(title(format))));
                continue;
            }
            made.push_back({toQString(rawValue(tool)), toQString(title(tool)), inputKind(tool)});
            // Rotate keeps its plain entry, added above, and gains two with the direction already
            // chosen.
            if (tool == Tool::Rotate) {
                made.push_back(settingEntry(tool, TransformAction::RotateLeft, QStringLiteral("Rotate Left 90°")));
                made.push_back(settingEntry(tool, TransformAction::RotateRight, QStringLiteral("Rotate Right 90°")));
            }
        }
        return made;
    }();
    return list;
}

// The program's current path is written into the installed entries, so they go on naming that path
// until they are installed again.
Places defaultPlaces() {
    return {environmentFolder("XDG_DATA_HOME", ".local/share"), environmentFolder("XDG_CONFIG_HOME", ".config"),
            QCoreApplication::applicationFilePath()};
}

// For Nemo and Thunar; the Dolphin menu quotes the program with desktopExecWord instead.
QString command(const Entry& entry, const QString& program) { return shellWord(program) + serviceArguments(entry); }

// One entry of ours in any of the three places is enough. The folder listings come first, and
// Thunar's file is parsed only if they find nothing.
bool isInstalled(const Places& places) {
    if (!ourFiles(dolphinFolder(places), QStringLiteral(".desktop")).empty()) return true;
    if (!ourFiles(nemoFolder(places), QStringLiteral(".nemo_action")).empty()) return true;
    if (!fs::exists(thunarFile(places))) return false;
    const auto document = readThunar(thunarFile(places));
    if (!document) return false;
    for (const ActionSpan& span : document->actions)
        if (span.ours) return true;
    return false;
}

// Single writes are not checked; the result is what isInstalled then finds on disk. After a
// removal the expected answer is therefore false, not true.
bool setInstalled(bool installed, const Places& places) {
    // Start from nothing of ours, so entries dropped by a newer version go too.
    std::error_code error;
    // ourFiles returns a finished list, so deleting does not disturb a directory walk in progress.
    for (const fs::path& file : ourFiles(dolphinFolder(places), QStringLiteral(".desktop"))) fs::remove(file, error);
    for (const fs::path& file : ourFiles(nemoFolder(places), QStringLiteral(".nemo_action"))) fs::remove(file, error);
    if (installed) {
        // Collects the distinct kinds in the order they first appear, because Dolphin gets one
        // file for each.
        std::vector<InputKind> kinds;
        for (const Entry& entry : entries())
            if (std::find(kinds.begin(), kinds.end(), entry.kind) == kinds.end()) kinds.push_back(entry.kind);
        for (InputKind kind : kinds) {
            std::vector<const Entry*> group;
            for (const Entry& entry : entries())
                if (entry.kind == kind) group.push_back(&entry);
            // Dolphin runs service menus from the user's folder only when they are executable.
            writeFile(dolphinFolder(places) / (prefix + QLatin1Char('.') + matchOf(kind).slug + QStringLiteral(".desktop")).toStdString(),
                      dolphinMenu(kind, group, places.program),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther);
        }
        for (const Entry& entry : entries())
            writeFile(nemoFolder(places) / (prefix + QLatin1Char('.') + idOf(entry) + QStringLiteral(".nemo_action")).toStdString(),
                      nemoAction(entry, places.program), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // Runs for removal as well as for installing, since this one file holds our actions among
    // others and cannot simply be deleted.
    writeThunar(places, installed);
    return isInstalled(places);
}

}  // namespace quarrix::ServiceActions
