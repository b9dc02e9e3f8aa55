#pragma once

#include <QSizeF>

// The paper card of a note.
class NoteCardView {
public:
    // Every note card on screen has this size; the reading point centres it.
    static QSizeF size() { return QSizeF(360, 246); }
};
