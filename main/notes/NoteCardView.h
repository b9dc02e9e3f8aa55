#pragma once

#include "notes/Reminder.h"
#include "platform/Layer.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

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

    // How far a letter's text reaches below its box, in points; 0 when it fits
    // at one of the text sizes. Such a text is laid out whole at the smallest
    // size and scrolls inside the box.
    double scrollRange() const { return scrollRange_; }
    double scrollOffset() const { return scrollOffset_; }
    // Shows the text from `offset` points below its start, within the range.
    void scrollTo(double offset);
    // Lines of text below the box, which show only as they scroll in.
    int linesBelow() const { return linesBelow_; }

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
    // Fits the text to the box, or at a given size and line height, as the
    // writer's sheet had it; a text longer than the box scrolls.
    void addText(const QString& text, const QRectF& box, double scaleFactor,
                 std::optional<double> size = std::nullopt,
                 std::optional<double> lineHeight = std::nullopt);
    // Centred in the letter's body, or placed on `sheet` at `scale` as drawn.
    void addInk(const QList<Stroke>& strokes, std::optional<QRectF> sheet = std::nullopt,
                double scale = 1);
    LayerPtr label(const QRectF& frame, const QString& text, double size, int weight,
                   const QColor& color, double scaleFactor,
                   Qt::Alignment alignment = Qt::AlignLeft);

    LayerPtr layer_;
    QList<Line> lines_;
    QList<InkStroke> strokes_;
    LayerPtr scrolled_;  // the text that scrolls, inside a clipping body
    LayerPtr more_;      // the sign that more text is below
    QRectF scrollBox_;
    double scrolledHeight_ = 0;
    double scrollRange_ = 0;
    double scrollOffset_ = 0;
    int linesBelow_ = 0;
};
