#pragma once

#include "Look.h"
#include "Rig.h"

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <array>
#include <vector>

namespace Figures {

// Turns a look and a rig into a sprite. The figure is first collected as
// parts in paint order, then painted in two passes: a heavy outline around
// everything, then each part with a lighter line, so the silhouette reads
// at small sizes while inner edges stay quiet.
class FigurePainter {
  public:
    FigurePainter(const Look& look, const Rig& rig);

    QImage render(qreal scale) const;

  private:
    struct Part {
        QPainterPath path;
        QBrush fill;
        QPen line = Qt::NoPen;  // a stroke of its own: mouths, whiskers, motion marks
        bool outlined = true;
        QRectF clip;  // empty: unclipped
    };

    struct Joints {
        QTransform torso;                 // hip-centred, y up the spine
        QTransform head;                  // head-centred
        std::array<QPointF, 2> shoulder;  // [left, right]
        std::array<QPointF, 2> hip;
    };

    // Parts are given in the current frame (`frame_`) and stored in figure
    // space. Details (faces, patches, marks) take no part in the outline.
    void add(const QPainterPath& path, const QColor& fill);
    void addDetail(const QPainterPath& path, const QBrush& fill);
    void addInked(const QPainterPath& path, const QColor& fill, qreal width);
    void addLine(const QPainterPath& path, const QColor& color, qreal width);

    void buildBody();
    void buildPeek();

    void addHairBack();
    void addTail();
    void addArm(int side);
    void addHand(int side);
    void addLeg(int side);
    void addTorso();
    void addCollar();
    void addHead();
    void addEars(bool front);
    void addHairFront();
    void addFace();
    void addEye(QPointF at, Eyes eyes);
    void addMouth(QPointF at);
    void addMuzzle(qreal fx);
    void addProp();
    void addEffect();
    void addGrip(QPointF at);

    QColor limbColor(const QColor& color, Layer layer) const;

    Look look_;
    Rig rig_;
    Joints joints_;
    std::array<QPointF, 2> elbow_;
    std::array<QPointF, 2> hand_;
    QPainterPath torsoShape_;  // figure space, for arms that come out from behind it
    QTransform frame_;
    QRectF clip_;
    std::vector<Part> parts_;
};

}  // namespace Figures
