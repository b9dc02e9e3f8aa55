#pragma once

#include "home/PageView.h"

// The inbox's tabs, in order.
enum class InboxTab { fresh, keepsakes, stamps };

// What came from the partner: the sealed and pinned tiles, the partner's
// letters, the shared items; and behind two more tabs the keepsake box's
// letters and stamps. Opens on the fresh tab every time it is shown.
class InboxPage : public PageView {
    Q_OBJECT
  public:
    InboxPage(HomeModel& model, HomeActions actions, QWidget* parent = nullptr);

    InboxTab tab() const { return tab_; }
    void setTab(InboxTab tab);

  protected:
    QString signature() const override;
    void build(QVBoxLayout* column) override;
    int padding() const override { return 0; }

  private:
    QWidget* freshList();
    InboxTab tab_ = InboxTab::fresh;
};
