/*
 * Recognises the program's own links, passes invitations on to the pairing window, and registers
 * the program with the desktop as the links' handler. Registration has two halves that refer to
 * each other by file name: a desktop entry that says how to start the program, and a line in
 * mimeapps.list that makes this entry the default. Both are compared with what is on disk first,
 * so a repeated launch normally writes nothing.
 */
#include "app/Links.h"

#include "platform/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Has to end in the same scheme as kScheme, which link recognition uses; the two are separate
// literals and must change together.
const QString kMimeType = "x-scheme-handler/vendrix";
const QString kEntryName = "zinvo.desktop";

void writeIfChanged(const QString& path, const QByteArray& text) {
    QFile current(path);
    // A file that is missing or cannot be read counts as changed and is written.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text) return;
    current.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and commit() puts it in place of the old one, so a
    // reader never sees half a file. Failures are not reported to the caller.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(text);
    file.commit();
}

// Desktop entries quote an Exec path that holds spaces or specials.
QString execPath(const QString& program) {
    static const QString specials = " \t\n\"'\\><~|&;$*?#()`";
    for (QChar c : program) {
        if (specials.contains(c)) {
            QString quoted = program;
            // Backslashes go first; doing them later would double the ones added for the other
            // characters. A folder named "my $x" comes out as "my \$x" within the quotes.
            quoted.replace("\\", "\\\\")
                .replace("\"", "\\\"")
                .replace("`", "\\`")
                .replace("$", "\\$");
            return "\"" + quoted + "\"";
        }
    }
    return program;
}

// The program an entry's Exec line starts: its first word, unquoted, looked
// up on the PATH when it names no folder.
QString execProgram(const QString& exec) {
    QString word;
    if (exec.startsWith('"')) {
        for (int i = 1; i < exec.size() && exec[i] != '"'; ++i) {
            // A backslash is dropped and the character after it taken as it is, so an escaped
            // quote does not end the word. This undoes what execPath adds.
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            word += exec[i];
        }
    } else {
        word = exec.section(' ', 0, 0);
    }
    return word.contains('/') ? word : QStandardPaths::findExecutable(word);
}

// Whether a desktop entry of the system (a package's) already opens the
// scheme's links with `program`. The user's own entry of that name would
// hide it from the menus.
bool installedEntryRuns(const QString& program) {
    // Canonical paths resolve symbolic links, so an entry that starts a link to this program still
    // matches. The path is empty when the file does not exist.
    const QString own = QFileInfo(program).canonicalFilePath();
    if (own.isEmpty()) return false;
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // The user's own folder is left out; otherwise the entry written by registerHandler would
    // count as an installed one.
    folders.removeAll(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    for (const QString& folder : folders) {
        QFile entry(folder + "/applications/" + kEntryName);
        if (!entry.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
        bool handles = false;
        QString runs;
        for (const QString& line : lines) {
            // Splitting at the semicolons compares whole types, so a longer scheme that merely
            // begins with ours does not match.
            if (line.startsWith("MimeType=")) handles = line.mid(9).split(';').contains(kMimeType);
            if (line.startsWith("Exec=")) runs = execProgram(line.mid(5).trimmed());
        }
        if (handles && !runs.isEmpty() && QFileInfo(runs).canonicalFilePath() == own) return true;
    }
    return false;
}

}  // namespace

namespace Links {

std::function<void(const QString&)>& pairingWindow() {
    return Services::get<Hooks>().pairingWindow;
}

bool isJoin(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // QUrl gives scheme and host in lower case, so capitals in the link do not matter. The host
    // must be exactly "join"; "vendrix:join" has no host and fails.
    return url.isValid() && url.scheme() == kScheme && url.host() == "join";
}

QStringList fromArguments(const QStringList& arguments) {
    QStringList links;
    for (const QString& a : arguments) {
        if (a.startsWith(QString(kScheme) + ":", Qt::CaseInsensitive)) links << a;
    }
    return links;
}

void open(const QStringList& links, const std::function<void(const QString&)>& openPairing) {
    for (const QString& link : links) {
        // Blanks around the link are cut before it is handed over. With an empty callback nothing
        // happens.
        if (isJoin(link) && openPairing) openPairing(link.trimmed());
    }
}

// The "%u" stands outside the quoted path: the desktop replaces it with the clicked link, which
// then arrives as a command-line argument.
QString desktopEntry(const QString& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zinvo\n"
           "Exec=" +
           execPath(program) +
           " %u\n"
           "Icon=zinvo\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "MimeType=" +
           kMimeType + ";\n";
}

bool hasHandler(const QString& scheme) {
    const QString tool = QStandardPaths::findExecutable("xdg-mime");
    if (tool.isEmpty()) return true;
    QProcess query;
    query.start(tool, {"query", "default", "x-scheme-handler/" + scheme});
    // Blocks the caller for up to three seconds. A tool that fails to start, hangs or crashes
    // counts as "cannot be asked".
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit) return true;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

void registerHandler(const QString& program) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (data.isEmpty() || config.isEmpty()) return;
    if (!installedEntryRuns(program)) {
        writeIfChanged(data + "/applications/" + kEntryName, desktopEntry(program).toUtf8());
    }

    // mimeapps.list is shared with every other program: change only our line.
    const QString listPath = config + "/mimeapps.list";
    QFile list(listPath);
    QStringList lines;
    if (list.open(QIODevice::ReadOnly)) lines = QString::fromUtf8(list.readAll()).split('\n');
    // Text ending in a newline splits into a list with an empty last item. Dropping such items and
    // adding one newline at the end keeps the text the same from launch to launch, so
    // writeIfChanged can skip it.
    list.close();
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const QString entry = kMimeType + "=" + kEntryName;
    int section = lines.indexOf("[Default Applications]");
    if (section < 0) {
        if (!lines.isEmpty()) lines << "";
        lines << "[Default Applications]" << entry;
    } else {
        // The section runs up to the next line starting with "[", or to the end of the list. Lines
        // for the same type in other sections are left alone.
        int end = section + 1;
        while (end < lines.size() && !lines[end].startsWith('[')) ++end;
        int existing = -1;
        for (int i = section + 1; i < end; ++i) {
            if (lines[i].startsWith(kMimeType + "=")) existing = i;
        }
        if (existing >= 0) {
            lines[existing] = entry;
        } else {
            // Steps back over blank lines so that the entry joins the section's others. With the
            // header at 0, an entry at 1, a blank at 2 and the next header at 3, it goes in at 2.
            // The bound keeps it below the header.
            int at = end;
            while (at > section + 1 && lines[at - 1].trimmed().isEmpty()) --at;
            lines.insert(at, entry);
        }
    }
    writeIfChanged(listPath, (lines.join('\n') + "\n").toUtf8());
}

}  // namespace Links
