#pragma once

#include "home/PressStyle.h"

// The home page's card for the question of the day, highlighted while the
// partner has answered and the user has not.
class DailyQuestionCard : public PressStyle {
    Q_OBJECT
  public:
    explicit DailyQuestionCard(QWidget* parent = nullptr);
    bool highlighted() const;
    QSize sizeHint() const override { return {460, height()}; }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Takes the height the question needs at the present width: up to two lines.
    void fitHeight();
};
