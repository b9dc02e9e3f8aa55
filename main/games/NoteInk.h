#pragma once

#include <QColor>

// The dark-blue ink of drawings and of handwriting on photo cards.
namespace NoteInk {

QColor color();

}  // namespace NoteInk
