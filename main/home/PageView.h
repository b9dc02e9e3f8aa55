#pragma once

#include "home/CoalescedCall.h"
#include "home/HomeActions.h"

#include <QString>
#include <QWidget>

class HomeModel;
class QScrollArea;
class QVBoxLayout;

// What every page of the home window shares: a column built from the model,
// in a scroll area when the page scrolls, built again (after the event that
// changed the model has finished) whenever what the page shows changed.
class PageView : public QWidget {
    Q_OBJECT
  public:
    PageView(HomeModel& model, HomeActions actions, bool scrolls, QWidget* parent = nullptr);

    // Builds the column now when what it shows changed (or was never built).
    void refresh();
    // The page's widgets, for tests and snapshots.
    QWidget* column() const { return column_; }

    // A transparent scroll area in the panel look around `content`.
    static QScrollArea* scrollArea(QWidget* content, bool dark);

  protected:
    // Everything the column shows, as text: the column is built again only
    // when this changes.
    virtual QString signature() const = 0;
    virtual void build(QVBoxLayout* column) = 0;
    bool dark() const;
    // The column's padding on every edge.
    virtual int padding() const { return 20; }

    HomeModel& model_;
    HomeActions actions_;

  private:
    bool scrolls_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QString built_;
    bool hasBuilt_ = false;
    CoalescedCall refreshLater_{this, [this] { refresh(); }};
};
