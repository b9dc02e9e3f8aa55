/*
 * Walks the lines with one running clock, giving each point a flipped place and a time.
 */
#include "moments/PartnerSketch.h"

namespace PartnerSketch {

QList<Stroke> strokes(const QList<GameLine>& lines) {
    QList<Stroke> result;
    double t = 0;
    for (const GameLine& line : lines) {
        if (line.points.isEmpty()) continue;
        Stroke stroke;
        for (qsizetype k = 0; k < line.points.size(); ++k) {
            const QPointF p = line.points[k];
            stroke.points << QPointF(p.x(), kCanvas.height() - p.y());
            stroke.times << t + kPointSeconds * double(k);
        }
        // Three points from 0 end at 0.04 s, so the next line starts at 0.34 s.
        t = stroke.times.last() + kLineGapSeconds;
        result << stroke;
    }
    return result;
}

}  // namespace PartnerSketch
