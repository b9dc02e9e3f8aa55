#pragma once

#include <QWidget>

// A widget in the card look, its children laid out inside the card; the
// card is inset by the shadow's margins.
class GameCardBox : public QWidget {
    Q_OBJECT
  public:
    explicit GameCardBox(QWidget* parent = nullptr);

    bool highlight() const { return highlight_; }
    void setHighlight(bool highlight);
    // The card's rectangle inside the widget.
    QRectF cardRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool highlight_ = false;
};
