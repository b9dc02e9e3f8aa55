#pragma once

#include "home/PartnerActions.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class OutRow;
class Outbox;
class QVBoxLayout;

// The partner test panel's second tab: what this user sent, newest first,
// one card per item as the partner receives it, each answerable as the
// partner; follows the history as it changes.
class PartnerInboxTab : public QWidget {
    Q_OBJECT
  public:
    PartnerInboxTab(PartnerActions actions, Outbox& outbox, QWidget* parent = nullptr);
    // The cards in the order shown.
    QList<OutRow*> rows() const;

  private:
    void refresh();

    PartnerActions actions_;
    Outbox& outbox_;
    QWidget* body_;
    QVBoxLayout* column_;
    QWidget* empty_;
    QWidget* header_;
    // A card keeps its reply field while its item stays in the history.
    QHash<QUuid, QPointer<OutRow>> rows_;
};
