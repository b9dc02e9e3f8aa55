/*
 * Shows the outbox history as a scrolling column of cards and keeps it in step with the outbox.
 * Each itemsChanged signal leads to refresh(), which refills the column in history order but
 * reuses the card of an item that is still there, so a half-typed reply is not lost. An empty
 * history shows a hint card in place of the header and rows. The outbox is held by reference and
 * must outlive the tab.
 */
#include "devtools/PartnerInboxTab.h"

#include "devtools/OutRow.h"
#include "keepsakes/KeepsakeLook.h"
#include "notes/Outbox.h"
#include "platform/Lang.h"
#include "stage/Palette.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using KeepsakeLook::Text;

PartnerInboxTab::PartnerInboxTab(PartnerActions actions, Outbox& outbox, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), outbox_(outbox) {
    auto* body = body_ = new QWidget;
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(10);

    // The hint card and the header are made once and stay children of the body; refresh() only
    // decides which of them is in the column and visible.
    empty_ = new KeepsakeLook::Card(body);
    {
        auto* c = new QVBoxLayout(empty_);
        c->setContentsMargins(28, 28, 28, 28);
        c->setSpacing(8);
        auto* mailbox = new Text("📭", 34, QFont::Normal, Palette::ink(), empty_);
        mailbox->setAlignment(Qt::AlignHCenter);
        auto* line =
            new Text(T("Ana panelden bir kalp, not ya da Yoldayım gönder; o burada görünür."), 13,
                     QFont::Normal, Palette::muted(), empty_);
        line->setAlignment(Qt::AlignHCenter);
        c->addWidget(mailbox);
        c->addWidget(line);
    }
    header_ = new QWidget(body);
    {
        auto* r = new QHBoxLayout(header_);
        r->setContentsMargins(0, 0, 0, 0);
        r->addWidget(new Text(T("Senin ona gönderdiklerin, onun gözünden"), 12, QFont::Normal,
                              Palette::muted(), header_),
                     1);
        auto* clear = new KeepsakeLook::Capsule(T("Listeyi temizle"),
                                                {.fontSize = 12,
                                                 .weight = QFont::Normal,
                                                 .text = &Palette::muted(),
                                                 .hInset = 0,
                                                 .height = 20},
                                                header_);
        // Only the outbox is touched here. The cards disappear when its signal brings refresh().
        connect(clear, &QAbstractButton::clicked, this, [this] { outbox_.clear(); });
        r->addWidget(clear);
    }
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(KeepsakeLook::scroller(body, this));
    connect(&outbox_, &Outbox::itemsChanged, this, &PartnerInboxTab::refresh);
    refresh();
}

// Walks the outbox rather than rows_, because a hash has no useful order. Items without a living
// card are left out.
QList<OutRow*> PartnerInboxTab::rows() const {
    QList<OutRow*> result;
    for (const OutItem& item : outbox_.items()) {
        if (OutRow* row = rows_.value(item.id)) result << row;
    }
    return result;
}

void PartnerInboxTab::refresh() {
    // Take everything out, then put back, in the history's order, the cards
    // of the items still there.
    while (QLayoutItem* item = column_->takeAt(0)) delete item;
    // Deleting the layout items above did not delete the widgets, which remain children of the
    // body and can be placed again.
    const QList<OutItem>& items = outbox_.items();
    QHash<QUuid, QPointer<OutRow>> kept;
    for (const OutItem& item : items) {
        // take() moves the card out of rows_, so whatever is left there after the loop belongs to
        // items that are gone. With cards A, B, C and items D, B, A, the cards of B and A are
        // reused, D gets a new one, and C remains.
        QPointer<OutRow> row = rows_.take(item.id);
        if (row) {
            row->setItem(item);
        } else {
            row = new OutRow(item, actions_, body_);
        }
        kept.insert(item.id, row);
    }
    // The card is hidden at once, since it would stay visible at its old place until the deferred
    // deletion. Deletion is deferred because the change may have started in a click on that very
    // card.
    for (const QPointer<OutRow>& gone : std::as_const(rows_)) {
        if (!gone) continue;
        gone->hide();
        gone->deleteLater();
    }
    rows_ = kept;

    empty_->setVisible(items.isEmpty());
    header_->setVisible(!items.isEmpty());
    if (items.isEmpty()) {
        column_->addWidget(empty_);
    } else {
        column_->addWidget(header_);
        for (const OutItem& item : items) {
            // The first loop gave every item a card, so the lookup finds one. A card created after
            // the body came on screen starts hidden, hence the show().
            column_->addWidget(rows_.value(item.id));
            rows_.value(item.id)->show();
        }
    }
    // The stretch goes last and takes the spare height, which keeps a short list at the top.
    column_->addStretch();
}
