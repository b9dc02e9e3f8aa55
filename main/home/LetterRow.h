#pragma once

#include "home/PressStyle.h"
#include "notes/Reminder.h"

#include <QImage>

#include <functional>

// One letter in a list: the avatar, the first line of the text (or a note
// that it is a drawing) and when it came, a reply mark, a handwriting or
// envelope mark, and a trash button that asks once more. A click, or
// "Yeniden oku" in its menu, opens the letter.
class LetterRow : public PressStyle {
    Q_OBJECT
  public:
    static constexpr int kHeight = 54;
    // With the room for the card's shadow: the row's whole height.
    static constexpr int kOuterHeight = kHeight + 5;

    LetterRow(Reminder letter, QImage avatar, std::function<void()> action,
              QWidget* parent = nullptr);

    const Reminder& letter() const { return letter_; }
    // The first line as shown.
    QString line() const;
    // The trash button's state: false until its first click.
    bool confirming() const;
    QWidget* trash() const { return trash_; }
    // The menu's three items, in order, owned by `owner`.
    QList<QAction*> menuActions(QObject* owner);
    // The hover help at a point: what the reply mark there means, else none.
    QString toolTipAt(const QPoint& point) const;

    QSize sizeHint() const override { return {400, kOuterHeight}; }

  protected:
    bool event(QEvent* event) override;
    void paintContent(QPainter& p, const QRectF& rect) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The reply mark's place; empty for a letter not replied to.
    QRectF replyMark() const;

    Reminder letter_;
    QImage avatar_;
    std::function<void()> action_;
    QWidget* trash_ = nullptr;
};
