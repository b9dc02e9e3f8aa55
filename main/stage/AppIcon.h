#pragma once

#include <QWidget>

// An icon in a square of `size` points: the program's icon for the name,
// fitted with its aspect kept, or else the system symbol of that name at
// 0.8 of the size in the accent colour.
class AppIcon : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kDefaultSize = 22;

    explicit AppIcon(QString name, double size = kDefaultSize, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    double iconSize() const { return size_; }
    // The icon colour; the accent of the window's appearance when not set.
    void setColor(const QColor& color);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString name_;
    double size_;
    QColor color_;
};
