#include "platform/ModuleLoader.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace ModuleLoader {

QString folder() {
    return folder(QCoreApplication::applicationDirPath());
}

QString folder(const QString& programFolder) {
    const QDir beside(programFolder);
    for (const QString& name : fileNames()) {
        if (beside.exists(name)) return programFolder;
    }
    // Relative to the executable, so that an installation works wherever its
    // tree is unpacked.
    return QDir::cleanPath(beside.filePath(QStringLiteral(ZINVO_INSTALLED_MODULES)));
}

QStringList fileNames() {
    return {"zinvo_sound.so", "zinvo_calendar.so"};
}

const void* entry(const QString& folder, const QString& name, const char* symbol) {
    static QMutex mutex;
    static QHash<QString, const void*> entries;  // by file, failures too
    // Held to the end, past the statics' destructors: nothing unloads them.
    static auto* const loaded = new QList<QLibrary*>;
    const QMutexLocker lock(&mutex);
    const QString path = QDir(folder).filePath(name + ".so");
    const auto known = entries.constFind(path);
    if (known != entries.constEnd()) return *known;

    const void* found = nullptr;
    // Never unloaded: the objects it hands out live as long as the program.
    auto* library = new QLibrary(path);
    if (!library->load()) {
        logLine("Module " + name + " could not be loaded: " + library->errorString());
    } else if (auto get = reinterpret_cast<const void* (*)()>(library->resolve(symbol)); !get) {
        logLine("Module " + name + " has no entry point: " + library->errorString());
    } else {
        found = get();
    }
    if (found)
        loaded->append(library);
    else
        delete library;
    entries.insert(path, found);
    return found;
}

}  // namespace ModuleLoader
