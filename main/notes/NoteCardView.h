#pragma once

#include "notes/Reminder.h"
#include "platform/Layer.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The paper card of a note as a layer tree: paper, a header by kind, the
// text in handwriting or the sender's ink, and a seal on partner notes. It
// can write itself in front of the user and render itself into an image.
// Card space: origin at the bottom-left corner, y up.
class NoteCardView {
  public:
    // Every note card on screen has this size; the reading point centres it.
    static QSizeF size() { return QSizeF(360, 246); }
    // Dark blue-black of handwritten text and ink.
    static QColor ink();
    // Warm off-white of the paper (the pin board's paper ball too).
    static QColor paper();

    // The text sizes tried when fitting, largest first.
    static constexpr double kLargestText = 34;
    static constexpr double kSmallestText = 18;
    // No ink takes longer than this to write.
    static constexpr double kLongestInk = 3.5;

    struct Line {
        LayerPtr mask;  // uncovers its text layer from the left
        double width;   // the mask's full width
    };
    struct InkStroke {
        LayerPtr layer;
        double delay;  // after the start of the reveal
        double duration;
    };

    // `scaleFactor` is the backing scale of the screen the card is shown on.
    NoteCardView(const Reminder& reminder, double scaleFactor);

    // The root layer, centred on (180, 123) until the caller places it.
    const LayerPtr& layer() const { return layer_; }
    // Text lines of the body top to bottom, and ink strokes in drawing order.
    const QList<Line>& lines() const { return lines_; }
    const QList<InkStroke>& strokes() const { return strokes_; }

    // Schedules the handwriting reveal from now and returns its length in
    // seconds (0 with nothing to write). Without it everything shows at once.
    double writeOn();

    // The whole card with a 16-pt margin for its shadow: 392 × 278 pt at
    // `scale` pixels per point; null when no image can be made.
    static QImage image(const Reminder& reminder, double scale = 2);

  private:
    void buildLetter(const Reminder& reminder, double scaleFactor);
    void buildList(const Reminder& reminder, double scaleFactor);
    void buildLeaf(const QColor& band, const QString& big, const QString& subtitle,
                   const QString& body, double scaleFactor);
    void addText(const QString& text, const QRectF& box, double scaleFactor);
    void addInk(const QList<Stroke>& strokes);
    LayerPtr label(const QRectF& frame, const QString& text, double size, int weight,
                   const QColor& color, double scaleFactor,
                   Qt::Alignment alignment = Qt::AlignLeft);

    LayerPtr layer_;
    QList<Line> lines_;
    QList<InkStroke> strokes_;
};
