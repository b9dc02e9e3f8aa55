#pragma once

#include "stage/Palette.h"

#include <QAbstractButton>
#include <QString>

// A button that is only its text, optionally led by a system symbol: the
// game screens' quiet secondary actions and the way back to the games.
class GameLinkButton : public QAbstractButton {
    Q_OBJECT
  public:
    GameLinkButton(const QString& title, double size, const DynamicColor& color,
                   QWidget* parent = nullptr);
    // A system symbol before the title, semibold-sized at `size`.
    void setSymbol(const QString& systemName, double size);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    DynamicColor color_;
    QString symbol_;
    double symbolSize_ = 0;
};
