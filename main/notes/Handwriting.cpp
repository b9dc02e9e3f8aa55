#include "notes/Handwriting.h"

#include <QFile>
#include <QFontDatabase>
#include <QResource>

#include <cmath>

namespace {

struct State {
    bool tried = false;
    bool registered = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void Handwriting::registerFont() {
    State& s = state();
    if (s.tried) return;
    s.tried = true;
    const QString path = ":/Fonts/Caveat.ttf";
    if (!QFile::exists(path)) return;
    // Registered in place: the font stays where the program's resources lie
    // instead of being read into a copy of a quarter megabyte.
    const QResource resource(path);
    if (resource.compressionAlgorithm() == QResource::NoCompression && resource.data()) {
        const QByteArray data = QByteArray::fromRawData(
            reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
        s.registered = QFontDatabase::addApplicationFontFromData(data) >= 0;
    } else {
        s.registered = QFontDatabase::addApplicationFont(path) >= 0;
    }
}

bool Handwriting::isRegistered() {
    return state().registered;
}

QFont Handwriting::font(double size) {
    registerFont();
    QFont font;
    if (isRegistered()) font.setFamilies(families());
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}
