#pragma once

#include "home/PageView.h"

class LazyColumn;
class QVBoxLayout;

// The inbox's tabs, in order.
enum class InboxTab { fresh, keepsakes, stamps };

// What came from the partner: the sealed and pinned tiles, the partner's
// letters, the shared items; and behind two more tabs the keepsake box's
// letters and stamps. Opens on the fresh tab every time it is shown. Only
// the letter rows near the view exist; the rest are made as the reader
// scrolls, and a change to the letters remakes only the rows it touched.
class InboxPage : public PageView {
    Q_OBJECT
  public:
    InboxPage(HomeModel& model, HomeActions actions, QWidget* parent = nullptr);

    InboxTab tab() const { return tab_; }
    void setTab(InboxTab tab);

    // The partner's letters on the fresh tab; null elsewhere and while there are none.
    LazyColumn* letterRows() const { return letterRows_; }

  protected:
    QString signature() const override;
    void build(QVBoxLayout* column) override;
    int padding() const override { return 0; }

  private:
    QWidget* freshList();

    InboxTab tab_ = InboxTab::fresh;
    LazyColumn* letterRows_ = nullptr;
};
