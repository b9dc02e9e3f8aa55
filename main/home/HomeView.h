#pragma once

#include "home/CoalescedCall.h"
#include "home/HomeActions.h"
#include "home/HomeModel.h"
#include "home/PageView.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class SidebarItem;
class QAbstractButton;
class QLabel;

// The home window's root view, 720 x 620, hosted by the home panel: the
// header with the logo and the partner's name, the sidebar with a row per
// page and the quiet switch, and the selected page beside it.
class HomeView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 620;
    static constexpr int kHeaderHeight = 76;
    static constexpr int kSidebarWidth = 176;

    HomeView(HomeModel& model, HomeActions actions, QWidget* parent = nullptr);

    HomeModel& model() { return model_; }
    const HomeActions& actions() const { return actions_; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }

    // Brings header, sidebar and page in line with the model now.
    void refresh();
    PageView* currentPage() const { return page_; }
    SidebarItem* sidebarItem(HomePage page) const;
    QAbstractButton* quietSwitch() const { return quiet_; }
    QAbstractButton* nameButton() const { return nameButton_; }
    // Whether the settings page's leave button was pressed once.
    bool& confirmLeave() { return confirmLeave_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    PageView* makePage(HomePage page);

    HomeModel& model_;
    HomeActions actions_;
    bool confirmLeave_ = false;
    QWidget* header_;
    QWidget* sidebar_;
    QWidget* content_;
    QWidget* edge_;
    QList<SidebarItem*> items_;
    QAbstractButton* quiet_;
    QAbstractButton* nameButton_;
    QPointer<PageView> page_;
    std::optional<HomePage> shownPage_;
    CoalescedCall refreshLater_{this, [this] { refresh(); }};
};
