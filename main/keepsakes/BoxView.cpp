/*
 * Builds the header, the tab bar and the content below them. A tab button only sets the selection;
 * the selection's signal then runs showTab(), which restyles the buttons and replaces the content.
 * A switch made from outside through the selection therefore takes the same path as a click.
 * Choosing the tab already shown rebuilds nothing, because the selection then sends no signal.
 */
#include "keepsakes/BoxView.h"

#include "keepsakes/BoxModel.h"
#include "keepsakes/BoxSelection.h"
#include "keepsakes/DrawerTab.h"
#include "keepsakes/KeepsakeLook.h"
#include "keepsakes/LettersTab.h"
#include "keepsakes/ListTab.h"
#include "keepsakes/StampsTab.h"
#include "platform/Lang.h"
#include "stage/AppIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace KeepsakeLook;

namespace {

QString iconOf(BoxTab tab) {
    switch (tab) {
        case BoxTab::list:
            return "tool_list";
        case BoxTab::drawer:
            return "tool_drawer";
        case BoxTab::letters:
            return "nav_memories";
        case BoxTab::stamps:
            return "state_stamp";
    }
    return {};
}

// The capsule behind the tab buttons.
class TabBar : public QWidget {
  public:
    explicit TabBar(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so the one-pixel outline is not cut off at the widget's
        // edge. Half the height as radius makes the ends round: a bar 36 high leaves 35 here, and
        // a radius of 17.5.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, Palette::card().on(this));
        p.setPen(QPen(Palette::line().on(this), 1));
        p.drawPath(path);
    }
};

Capsule::Style tabStyle(BoxTab tab, bool selected) {
    return {.fontSize = 12,
            .weight = selected ? QFont::DemiBold : QFont::Normal,
            .text = &Palette::ink(),
            .whiteText = selected,
            .fill = selected ? &Palette::accent() : nullptr,
            .hInset = 10,
            .height = 28,
            .symbol = iconOf(tab),
            .symbolColor = &Palette::accent(),
            .symbolSize = 18,
            .spacing = 5};
}

}  // namespace

BoxView::BoxView(BoxModel& model, BoxSelection& selection, QWidget* parent)
    : QWidget(parent), model_(model), selection_(selection) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    column_ = new QVBoxLayout(this);
    // The title bar sits above the content here, so the header needs no room for it.
    column_->setContentsMargins(18, 16, 18, 14);
    column_->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new AppIcon("nav_memories", 34, this));
    auto* title = new Text(T("Bizim kutu"), 22, QFont::Bold, Palette::ink(), this);
    title->setSingleLine(true);
    header->addWidget(title);
    header->addStretch(1);
    column_->addLayout(header);

    auto* bar = new TabBar(this);
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->setSpacing(6);
    for (BoxTab tab : BoxTabs::all()) {
        // Each button starts unselected; the showTab() call at the end of the constructor marks
        // the right one.
        auto* button = new Capsule(T(BoxTabs::rawValue(tab)), tabStyle(tab, false), bar);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selection_.setTab(tab); });
        buttons_.insert(tab, button);
        buttons->addWidget(button);
    }
    column_->addWidget(bar, 0, Qt::AlignHCenter);

    connect(&selection_, &BoxSelection::changed, this, &BoxView::showTab);
    // The signal tells only of later changes, so the first tab has to be built here.
    showTab();
}

void BoxView::showTab() {
    const BoxTab tab = selection_.tab();
    for (auto it = buttons_.begin(); it != buttons_.end(); ++it) {
        // Restyles every button, since the old tab must lose its fill as the new one gains it.
        it.value()->setStyle(tabStyle(it.key(), it.key() == tab));
    }
    if (content_) {
        // Leaves the layout at once to make room for the new tab, but is deleted only from the
        // event loop, so a switch that starts in one of the old tab's own handlers does not
        // destroy it while it runs.
        column_->removeWidget(content_);
        content_->deleteLater();
    }
    switch (tab) {
        case BoxTab::list:
            content_ = new ListTab(model_, this);
            break;
        case BoxTab::drawer:
            content_ = new DrawerTab(model_, this);
            break;
        case BoxTab::letters:
            content_ = new LettersTab(model_, this);
            break;
        case BoxTab::stamps:
            content_ = new StampsTab(model_, this);
            break;
    }
    column_->addWidget(content_, 1);
}
