#include "notes/Handwriting.h"

#include <QFile>
#include <QFontDatabase>

void Handwriting::registerFont() {
    static bool registered = false;
    const QString path = ":/Fonts/Caveat.ttf";
    if (registered || !QFile::exists(path)) return;
    registered = QFontDatabase::addApplicationFont(path) >= 0;
}
