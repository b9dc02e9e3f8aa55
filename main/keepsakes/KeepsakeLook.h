#pragma once

#include "games/Side.h"
#include "stage/Palette.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;
class QScrollArea;
class QLayout;

// The look the keepsake box, the goals screen and the countdown card share
// on top of the panel kit: side colours, the card, capsule buttons, plain
// texts and fields. Colours follow the appearance of the window a piece is
// drawn in.
namespace KeepsakeLook {

// The colour of a side: the accent for "me", a blue for "partner".
QColor sideColor(Side side, const QWidget* widget);
// The card: a rounded rectangle in the card colour, outlined in the line
// colour (the accent, thicker, when highlighted), with a soft shadow.
void paintCard(QPainter& painter, const QRectF& rect, const QWidget* widget,
               bool highlight = false);
// "Bugün 14:05", "Dün 09:30", else "3 Mart 14:05" in the application language.
QString when(const QDateTime& date);
// A day with its weekday and month in full and no year, in the application language.
QString longDay(const QDate& day);
// Removes and deletes every item of a layout.
void clear(QLayout* layout);
// A vertical scroll area without frame or background around `content`.
QScrollArea* scroller(QWidget* content, QWidget* parent = nullptr);

// Plain text (never rich), wrapped to the width it is given, cut with an
// ellipsis after `maxLines` when set.
class Text : public QWidget {
    Q_OBJECT
  public:
    Text(const QString& text, double size, QFont::Weight weight, const DynamicColor& color,
         QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColor(const DynamicColor& color);
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    void setStrikeOut(bool strike);
    // Keeps the text on one line at its natural width.
    void setSingleLine(bool single);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !single_; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QStringList shown(int width) const;

    QString text_;
    const DynamicColor* color_;
    int maxLines_ = 0;
    bool single_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

// A chrome-less button: an optional symbol and a title on an optional
// capsule (or rounded rectangle), with its own colours and insets.
class Capsule : public QAbstractButton {
    Q_OBJECT
  public:
    struct Style {
        double fontSize = 13;
        QFont::Weight weight = QFont::DemiBold;
        const DynamicColor* text = &Palette::accent();
        bool whiteText = false;
        const DynamicColor* fill = nullptr;  // none: clear
        std::optional<QColor> fixedFill{};   // wins over `fill`
        const DynamicColor* outline = nullptr;
        double hInset = 14;
        double height = 30;
        double radius = -1;                         // below 0: a capsule
        QString symbol{};                           // before the title
        const DynamicColor* symbolColor = nullptr;  // none: the text's
        double symbolSize = 0;
        double spacing = 4;
    };
    Capsule(const QString& title, Style style, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setStyle(const Style& style);
    const Style& style() const { return style_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Style style_;
};

// A square button that is only a symbol.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
  public:
    SymbolButton(QString symbol, double symbolSize, double side, const DynamicColor& color,
                 QWidget* parent = nullptr);
    void setSymbol(const QString& symbol, const QColor& color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    double symbolSize_;
    const DynamicColor* dynamic_;
    QColor color_;
};

// A widget drawn on the card look, its children inside.
class Card : public QWidget {
    Q_OBJECT
  public:
    explicit Card(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A rounded-border text field in the window's colours.
class Field : public QLineEdit {
    Q_OBJECT
  public:
    explicit Field(const QString& placeholder, QWidget* parent = nullptr);

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void restyle();
    bool styledDark_ = false;
    bool styled_ = false;
};

}  // namespace KeepsakeLook
