#pragma once

#include "stage/Palette.h"

#include <QString>
#include <QWidget>

class GameLabel;

// A daily answer with the name of who gave it, on a tint of their colour.
class AnswerBubble : public QWidget {
    Q_OBJECT
  public:
    AnswerBubble(const QString& name, const QString& text, const DynamicColor& color,
                 QWidget* parent = nullptr);

    void set(const QString& name, const QString& text, const DynamicColor& color);
    QString name() const;
    QString text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    GameLabel* name_;
    GameLabel* text_;
    DynamicColor color_;
};
