#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

// A small white label on a capsule of a side's colour.
class Tag : public QWidget {
    Q_OBJECT
  public:
    Tag(const QString& text, const QColor& color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    const QColor& color() const { return color_; }
    QSize sizeHint() const override;

    // For views that draw tags themselves.
    static QFont font();
    static QSizeF size(const QString& text);
    static void paint(QPainter& painter, const QPointF& topLeft, const QString& text,
                      const QColor& color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QColor color_;
};
