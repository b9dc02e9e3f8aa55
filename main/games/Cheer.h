#pragma once

#include "games/GameMotion.h"
#include "platform/Services.h"

#include <QImage>
#include <QString>
#include <QWidget>

// The stage's character with its arms up, bobbing between a heart and a
// sparkle for as long as it is shown, above a line of praise.
class Cheer : public QWidget {
    Q_OBJECT
  public:
    explicit Cheer(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // 0 down, 1 up; bobs between them while shown.
    double up() const { return up_.value(); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QString text_;
    GameMotion up_;
    QImage scaled_;  // the sprite at its shown size, made once per image
    qint64 scaledFrom_ = 0;
};

// The arms-up pose of the character shown on stage, kept per pose for as
// long as the same character is shown. Main thread only.
namespace SpriteCache {

QImage armsUp();

// The pictures kept for the character shown: a service of the program.
Services::Maker memory();

}  // namespace SpriteCache
