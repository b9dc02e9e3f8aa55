#pragma once

#include "stage/Palette.h"

#include <QFont>
#include <QString>
#include <QWidget>

// A line or paragraph of plain text for the game screens, optionally led by
// a system symbol, in a palette colour taken from the window it is drawn in,
// so it follows the theme without being rebuilt.
class GameLabel : public QWidget {
    Q_OBJECT
  public:
    GameLabel(double size, QFont::Weight weight, const DynamicColor& color,
              QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    const DynamicColor& color() const { return color_; }
    void setColor(const DynamicColor& color);
    // A system symbol before the text, at the text's size and colour.
    void setSymbol(const QString& systemName);
    const QString& symbol() const { return symbol_; }
    // Left (the default) or centred lines.
    void setCentred(bool centred);
    // Wraps at word boundaries; otherwise one line, elided at the end when
    // the room runs out.
    void setWordWrap(bool wrap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double symbolSide() const;
    double textWidthFor(double width) const;
    int flags() const;

    QString text_;
    DynamicColor color_;
    QString symbol_;
    bool centred_ = false;
    bool wrap_ = false;
};
