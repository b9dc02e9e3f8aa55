/*
 * Rebuilds a page's column of widgets by comparing text. refresh() joins the subclass's
 * signature() with the appearance and stops if the result equals the text of the last build.
 * Otherwise build() fills a new column, which replaces the old one, and the old one is deleted.
 * The constructor and model changes ask for this through refreshLater_, while a direct call to
 * refresh() acts at once.
 */
#include "home/PageView.h"

#include "home/HomeModel.h"
#include "stage/PanelKit.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QString scrollBarStyle(bool dark) {
    return "QScrollArea { background: transparent; border: none; }" +
           PanelKit::scrollBarStyle(dark);
}

}  // namespace

QScrollArea* PageView::scrollArea(QWidget* content, bool dark) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    area->setStyleSheet(scrollBarStyle(dark));
    area->setWidget(content);
    // Comes after setWidget(), which turns the content's background filling on.
    content->setAutoFillBackground(false);
    return area;
}

PageView::PageView(HomeModel& model, HomeActions actions, bool scrolls, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)), scrolls_(scrolls) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (scrolls_) {
        scroll_ = new QScrollArea(this);
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setAutoFillBackground(false);
        outer->addWidget(scroll_);
    }
    connect(&model_, &HomeModel::changed, this, [this] { refreshLater_.request(); });
    // Requested, not called: refresh() uses the pure virtual signature() and build(), which the
    // subclass cannot answer before its own constructor runs.
    refreshLater_.request();
}

bool PageView::dark() const {
    return PanelThemes::isDark(model_.theme());
}

void PageView::refresh() {
    const QString now = signature() + (dark() ? "|dark" : "|light");
    if (hasBuilt_ && now == built_) return;
    hasBuilt_ = true;
    built_ = now;

    const int scrolled = scroll_ ? scroll_->verticalScrollBar()->value() : 0;
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    const int pad = padding();
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(14);
    build(layout);
    // As built: building may settle what the page shows.
    built_ = signature() + (dark() ? "|dark" : "|light");

    if (scroll_) {
        scroll_->setStyleSheet(scrollBarStyle(dark()));
        // takeWidget() hands the old column to the caller, so it is deleted here. No handler of a
        // widget inside it may still be running at this point.
        delete scroll_->takeWidget();
        scroll_->setWidget(column);
        // The scroll area fills what it hosts; the panel background shows through.
        column->setAutoFillBackground(false);
        QPointer<QScrollArea> area(scroll_);
        // Queued so that the new column can be laid out first: while the bar's range does not
        // cover it yet, setValue() would clamp the old position.
        QMetaObject::invokeMethod(
            this,
            [area, scrolled] {
                if (area) area->verticalScrollBar()->setValue(scrolled);
            },
            Qt::QueuedConnection);
    } else {
        delete column_;
        layout->parentWidget()->setParent(this);
        static_cast<QVBoxLayout*>(this->layout())->addWidget(column);
    }
    column_ = column;
    column->show();
}
