#pragma once

#include "home/PageView.h"

class QVBoxLayout;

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

    // Letter rows are made a batch at a time: the first when the page is
    // built, the next whenever the reader scrolls near the last made.
    static constexpr int kBatch = 20;
    int madeLetters() const { return madeLetters_; }

  protected:
    QString signature() const override;
    void build(QVBoxLayout* column) override;
    int padding() const override { return 0; }

  private:
    QWidget* freshList(int letters);
    void addLetters(int count);

    InboxTab tab_ = InboxTab::fresh;
    QVBoxLayout* letterRows_ = nullptr;
    int madeLetters_ = 0;
};
