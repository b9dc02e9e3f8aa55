#pragma once

#include "games/Side.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// The shared savings goals for one side: the list of goals, the form for a
// new one and the detail of one goal, which books deposits and withdrawals
// for that side and deletes the goal. Everything goes through the goal
// store; the screen redraws when its goals change.
class GoalsScreen : public QWidget {
    Q_OBJECT
  public:
    explicit GoalsScreen(Side side, QWidget* parent = nullptr);

    Side side() const { return side_; }
    std::optional<QUuid> selected() const { return selected_; }
    bool creating() const { return creating_; }
    void select(const std::optional<QUuid>& id);
    void setCreating(bool creating);

    // Whether the form may create a goal: a title that is not blank after
    // trimming white space other than line breaks, and a target above 0.
    static bool canCreate(const QString& title, const QString& target);
    // The whole percentage, cut toward zero, after a percent sign ("%42").
    static QString percent(double progress);

  private:
    void rebuild();
    // Scrolls the page around this screen to its top once it is laid out: a
    // form or a goal opened from low on the page would start below the fold.
    void revealTop();

    enum class Shown { list, form, detail };

    Side side_;
    QPointer<QWidget> body_;
    Shown shown_ = Shown::list;
    std::optional<QUuid> selected_;
    bool creating_ = false;
    QVBoxLayout* column_;
};
