#pragma once

#include "stage/Palette.h"

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

class QLayout;

// The pieces the two character windows add to the panel kit. Sizes are in
// points; colours follow the window's appearance.
namespace CharacterKit {

// The panel kit's plain-text label, aligned; `width` > 0 wraps it at that
// width with the height its text needs.
QLabel* label(const QString& text, double size, QFont::Weight weight, const DynamicColor& color,
              bool dark, int width = 0, Qt::Alignment align = Qt::AlignLeft);
// Puts `page` into the emptied `column` of `view`, shown at once, and fixes
// the view's height to what the column needs now.
void showPage(QWidget* view, QLayout* column, QWidget* page);
// A rounded rectangle with continuous-looking corners.
void roundedRect(class QPainter& p, const QRectF& r, double radius, const QColor& fill,
                 const QColor& stroke = Qt::transparent, double strokeWidth = 0);

// A bold white tick filling `box`, as on the selected badges.
void tick(class QPainter& p, const QRectF& box, double width = 2);

// A button drawn as the panels draw theirs: an accent-filled one, a wide
// outlined card, or only its text. The whole rectangle takes the click.
class Button : public QAbstractButton {
    Q_OBJECT
  public:
    enum class Look { filled, wide, text };
    Button(Look look, const QString& title, double size, QWidget* parent = nullptr);
    // The text button's colour (accent by default).
    void setColor(const DynamicColor& color) { color_ = &color; }
    // The application icon before the title (filled look).
    void setLogo(bool logo) { logo_ = logo; }
    // Drawn at 0.45 opacity, as the filled look shows a button not yet usable.
    void setDimmed(bool dimmed) { dimmed_ = dimmed; }
    QSize sizeHint() const override;
    // Whether the title fits at the button's size (a wide one in two lines).
    bool fits() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Look look_;
    double size_;
    const DynamicColor* color_;
    bool logo_ = false;
    bool dimmed_ = false;
};

// A rounded card behind its children.
class Card : public QWidget {
    Q_OBJECT
  public:
    Card(double radius, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double radius_;
};

}  // namespace CharacterKit
