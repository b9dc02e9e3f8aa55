#pragma once

#include "games/Side.h"

#include <QStringList>
#include <QWidget>

// "Sen N — M <name>": the viewing side's score first, each in its side's
// colour. Scores come as the game stores them, from this computer's point
// of view.
class ScoreLine : public QWidget {
    Q_OBJECT
  public:
    ScoreLine(Side side, QWidget* parent = nullptr);

    void setScores(qint64 me, qint64 partner);
    // The three texts shown, left to right.
    QStringList texts() const;
    // Whose colour each text has.
    QList<std::optional<Side>> owners() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Side side_;
    qint64 me_ = 0, partner_ = 0;
};
