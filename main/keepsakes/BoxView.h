#pragma once

#include "keepsakes/BoxTab.h"

#include <QHash>
#include <QWidget>

class BoxModel;
class BoxSelection;
class QVBoxLayout;
namespace KeepsakeLook {
class Capsule;
}

// The keepsake box's content: its header, the bar of four tabs and the
// selected tab, built anew whenever the selection changes.
class BoxView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 600;

    BoxView(BoxModel& model, BoxSelection& selection, QWidget* parent = nullptr);

    KeepsakeLook::Capsule* tabButton(BoxTab tab) const { return buttons_.value(tab); }
    // The tab's view now shown.
    QWidget* content() const { return content_; }

  private:
    void showTab();

    BoxModel& model_;
    BoxSelection& selection_;
    QHash<BoxTab, KeepsakeLook::Capsule*> buttons_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
};
