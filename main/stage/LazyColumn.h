#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QScrollArea;

// A column of rows of which only those near what a scroll area shows exist
// as widgets: a row is made when it comes within half a view of the shown
// part and goes once it is more than a view away, so the widgets held stay
// bounded by the view's height however many rows there are. The column is
// as tall as all its rows, so the scroll bar is the whole list's.
class LazyColumn : public QWidget {
    Q_OBJECT
  public:
    struct Rows {
        // How many rows there are now.
        std::function<int()> count;
        // A row's height at the column's width.
        std::function<int(int row, int width)> height;
        // The widget of a row; the column places and sizes it.
        std::function<QWidget*(int row)> make;
        // Whether a made widget still shows its row as the row is now; when
        // unset, a refresh makes every made row from its start again.
        std::function<bool(int row, QWidget* made)> current;
    };

    LazyColumn(Rows rows, int spacing, QWidget* parent = nullptr);

    // The scroll area whose view decides which rows are made. Without one,
    // every row is made.
    void follow(QScrollArea* area);
    // After the rows changed from `from` on: their heights are taken again,
    // and made rows from there that no longer show their row are made anew.
    void refresh(int from = 0);

    int count() const { return int(tops_.size()) - 1; }
    // The made row's widget, else null.
    QWidget* made(int row) const;
    int madeCount() const { return int(made_.size()); }
    // Where a row starts, at the column's width.
    int top(int row) const { return tops_[row]; }
    // The most rows held at once for a view `viewHeight` tall when no row
    // (with the spacing after it) is shorter than `pitch`.
    static int mostMade(int viewHeight, int pitch);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Row tops from `from` on at `width`; the last entry ends the column.
    void measure(int from);
    // Makes the rows near the view, drops those far from it, places them.
    void place();
    // The part of the column the scroll area shows, in its coordinates.
    QRect shown() const;
    // The row whose span (with the spacing after it) holds `y`.
    int rowAt(int y) const;
    int rowHeight(int row) const { return tops_[row + 1] - tops_[row] - spacing_; }
    void drop(std::map<int, QWidget*>::iterator it);

    Rows rows_;
    int spacing_;
    QPointer<QScrollArea> area_;
    int width_ = -1;
    std::vector<int> tops_{0};
    std::map<int, QWidget*> made_;
    bool placing_ = false;
};
