#pragma once

#include <QWidget>

#include <optional>

// A goal's icon: the program's icon for the emoji when it has one, else the
// emoji itself as text at 0.8 of the size.
class GoalIcon : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kDefaultSize = 24;

    explicit GoalIcon(QString emoji, double size = kDefaultSize, QWidget* parent = nullptr);

    const QString& emoji() const { return emoji_; }
    // The icon name the emoji maps to, none when it is shown as text.
    std::optional<QString> iconName() const;
    // The point size of the emoji text.
    double textSize() const { return size_ * 0.8; }

    static void paint(QPainter& painter, const QRectF& square, const QString& emoji,
                      const QColor& color);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString emoji_;
    double size_;
};
