/*
 * Finds the picture for a card face by its place in the list of poses and keeps each loaded image
 * in a cache shared through Services.
 */
#include "games/MemoryArt.h"

#include "platform/Services.h"
#include "stage/Pose.h"

#include <QHash>

namespace MemoryArt {

namespace {

struct Faces {
    QHash<int, QImage> images;
};

}  // namespace

Services::Maker memory() {
    return Services::maker<Faces>([] { return new Faces; });
}

QImage image(int face) {
    QHash<int, QImage>& cache = Services::get<Faces>().images;
    if (auto it = cache.constFind(face); it != cache.constEnd()) return *it;
    QImage picture;
    if (face >= 0) {
        const QList<Pose>& poses = Poses::all();
        const Pose pose = poses[face % poses.size()];
        picture = QImage(":/Sprites/panda/" + Poses::rawValue(pose) + ".png");
    }
    // Empty images are kept too, so a file that failed to load is not tried again at each paint.
    cache.insert(face, picture);
    return picture;
}

}  // namespace MemoryArt
