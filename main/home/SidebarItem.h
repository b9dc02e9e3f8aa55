#pragma once

#include "home/HomePage.h"
#include "home/PressStyle.h"

// One sidebar entry: the page's icon and title, and a count when it is 1 or
// more; filled with the accent while selected, with the card colour under
// the pointer.
class SidebarItem : public PressStyle {
    Q_OBJECT
  public:
    SidebarItem(HomePage page, QWidget* parent = nullptr);

    HomePage page() const { return page_; }
    bool selected() const { return selected_; }
    int badge() const { return badge_; }
    void setState(bool selected, int badge);

    QSize sizeHint() const override;

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override;

  private:
    HomePage page_;
    bool selected_ = false;
    int badge_ = 0;
};
