/*
 * Gives one shared ink colour, built on the first call.
 */
#include "games/NoteInk.h"

namespace NoteInk {

QColor color() {
    static const QColor ink = QColor::fromRgbF(0.16f, 0.2f, 0.36f);
    return ink;
}

}  // namespace NoteInk
