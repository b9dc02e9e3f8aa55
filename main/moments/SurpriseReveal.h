#pragma once

#include "moments/Surprise.h"

#include "platform/Services.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

// What an opened gift shows, wherever it was opened: without a photo it
// becomes a delivered partner note whose card flies out of the box; with
// one, the photo is kept in the shared drawer and shown on the photo card once
// it is decoded, away from the main thread. A photo the drawer refuses is
// dropped and the rest of the gift is a note.
namespace SurpriseReveal {

// `from` is the global point where the box opened.
void show(const Surprise& gift, QPointF from);

// Opens a gift: a photo whose download failed on arrival is fetched again
// first; when it still cannot be had, the gift goes back onto the shelf
// rather than losing its photo. Then `show`.
Task<void> open(Surprise gift, QPointF from);

// How a photo is fetched (and then deleted) from the backend; the cloud
// client unless a test replaces it.
std::function<Task<std::optional<QByteArray>>(QString path)>& fetchPhoto();
// Where it is kept: a service of the program.
Services::Maker state();

}  // namespace SurpriseReveal
