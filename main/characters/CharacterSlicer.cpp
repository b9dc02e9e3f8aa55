#include "characters/CharacterSlicer.h"

#include "platform/Lang.h"
#include "stage/Pose.h"

#include <QBuffer>
#include <QImage>

namespace {

// One sheet's nine grid cells as PNG data.
bool cutGrid(const QImage& sheet, const QStringList& names, CharacterStore::Poses& poses) {
    const int cellW = sheet.width() / 3, cellH = sheet.height() / 3;
    if (cellW < 1 || cellH < 1) return false;
    for (int i = 0; i < 9; ++i) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!sheet.copy((i % 3) * cellW, (i / 3) * cellH, cellW, cellH).save(&buffer, "PNG")) {
            return false;
        }
        poses.insert(names[i], png);
    }
    return true;
}

QStringList poseNames(int first) {
    QStringList names;
    for (Pose pose : Poses::all().mid(first, 9)) names << Poses::rawValue(pose);
    return names;
}

}  // namespace

// The pose order is the sheets' order: nine on each, row by row.
const QStringList& CharacterSlicer::sheet1Poses() {
    static const QStringList names = poseNames(0);
    return names;
}

const QStringList& CharacterSlicer::sheet2Poses() {
    static const QStringList names = poseNames(9);
    return names;
}

CharacterSlicer::Result CharacterSlicer::slice(const QByteArray& sheet1, const QByteArray& sheet2) {
    const QImage first = QImage::fromData(sheet1), second = QImage::fromData(sheet2);
    if (first.isNull() || second.isNull()) return Result::failure(T("Görsel okunamadı"));
    CharacterStore::Poses poses;
    if (!cutGrid(first.convertToFormat(QImage::Format_RGBA8888), sheet1Poses(), poses) ||
        !cutGrid(second.convertToFormat(QImage::Format_RGBA8888), sheet2Poses(), poses)) {
        return Result::failure(T("Görsel okunamadı"));
    }
    return poses;
}
