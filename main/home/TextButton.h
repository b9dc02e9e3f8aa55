/*
 * Declares a clickable title whose text, font and colour are set at construction and have no
 * setters, so the size fixed there keeps matching the text.
 */
#pragma once

#include "home/PressStyle.h"

#include <QColor>
#include <QString>

// A plain button that is only its title.
class TextButton : public PressStyle {
    Q_OBJECT
  public:
    TextButton(QString title, double size, QFont::Weight weight, QColor color,
               QWidget* parent = nullptr);
    const QString& title() const { return title_; }
    QSize sizeHint() const override;

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override;

  private:
    QString title_;
    double size_;
    QFont::Weight weight_;
    QColor color_;
};
