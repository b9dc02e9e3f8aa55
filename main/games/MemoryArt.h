#pragma once

#include "platform/Services.h"

#include <QImage>

// The picture of a memory card face: a pose of the built-in panda, read
// once from the resources and kept for the whole process.
namespace MemoryArt {

// Faces from 18 up wrap around to the first poses. A missing or unreadable
// file, or a negative face, gives an empty image (the card shows blank
// paper).
QImage image(int face);

// The faces drawn: a service of the program.
Services::Maker memory();

}  // namespace MemoryArt
