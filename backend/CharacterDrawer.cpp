#include "CharacterDrawer.h"

#include "platform/ModuleLoader.h"

#include <QCoreApplication>
#include <QDir>

const CharacterDrawer* CharacterDrawer::get() {
    const QDir beside(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("zinvo_backend_drawing");
    // Relative to the executable, so that an installation works wherever its
    // tree is unpacked.
    const QString folder = beside.exists(name + ".so")
                               ? beside.path()
                               : QDir::cleanPath(beside.filePath(ZINVO_BACKEND_MODULES));
    return static_cast<const CharacterDrawer*>(
        ModuleLoader::entry(folder, name, "zinvo_backend_drawer"));
}
