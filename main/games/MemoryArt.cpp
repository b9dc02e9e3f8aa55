#include "games/MemoryArt.h"

#include "stage/Pose.h"

#include <QHash>

namespace MemoryArt {

QImage image(int face) {
    static QHash<int, QImage> cache;
    if (auto it = cache.constFind(face); it != cache.constEnd()) return *it;
    QImage picture;
    if (face >= 0) {
        const QList<Pose>& poses = Poses::all();
        const Pose pose = poses[face % poses.size()];
        picture = QImage(":/Sprites/panda/" + Poses::rawValue(pose) + ".png");
    }
    cache.insert(face, picture);
    return picture;
}

}  // namespace MemoryArt
