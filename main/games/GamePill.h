#pragma once

#include <QAbstractButton>
#include <QString>

// The game screens' pill button: filled with the accent for the main action
// of a state, on the soft accent for a secondary one.
class GamePill : public QAbstractButton {
    Q_OBJECT
  public:
    GamePill(const QString& title, bool filled, QWidget* parent = nullptr);

    bool filled() const { return filled_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool filled_;
};
