#pragma once

#include "games/GameKind.h"

#include <QAbstractButton>
#include <QString>

// A game on the games page: its icon, title and status line as the viewing
// side sees it; a game that waits for that side is marked with an accent
// status, a dot and an accent outline. The outline also turns to the accent
// while the pointer is over the card.
class GameCard : public QAbstractButton {
    Q_OBJECT
  public:
    explicit GameCard(GameKind kind, QWidget* parent = nullptr);

    GameKind kind() const { return kind_; }
    const QString& status() const { return status_; }
    bool highlight() const { return highlight_; }
    bool hover() const { return hover_; }
    void set(const QString& status, bool highlight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    // At least 64 points of card; a status too long for one line takes two.
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    // Where the title and status go in a card of `width`.
    double textWidth(double width) const;
    // The status's height at a text width: one line or two.
    double statusHeight(double width) const;

    GameKind kind_;
    QString status_;
    bool highlight_ = false;
    bool hover_ = false;
};
