#pragma once

#include "home/PartnerActions.h"
#include "notes/OutItem.h"
#include "platform/Services.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

// One sent item as the partner receives it, on a card, with the answers
// the partner can give: a heart back, a miss-you-too, a good-night-too, a
// like (an OK for on-my-way) or a written reply. An answer is stored as the
// item's reaction and plays the partner's side here.
class OutRow : public QWidget {
    Q_OBJECT
  public:
    OutRow(const OutItem& item, PartnerActions actions, QWidget* parent = nullptr);

    const OutItem& item() const { return item_; }
    // Takes a newer copy of the same item; the reply field stays as it is.
    void setItem(const OutItem& item);

    // The line shown once the item has a reaction.
    static QString reactionLine(const QString& reaction);
    // Whether a reaction is one of the four single marks (else a reply).
    static bool isSingleReaction(const QString& reaction);
    // The card image of a handwritten item, rendered once per item.
    static QImage card(const OutItem& item, const QList<Stroke>& strokes);
    // The cards drawn: a service of the program.
    static Services::Maker cardCache();

    // The answers (see the class comment); each does what its button does.
    void answerInKind();  // heart, miss-you, good night
    void like();          // "Tamam" for on-my-way, else "Sevdim"
    void startReply();
    void sendReply();
    bool replying() const { return replying_; }
    QLineEdit* replyField() const { return replyField_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();

    OutItem item_;
    PartnerActions actions_;
    bool replying_ = false;
    QVBoxLayout* column_;
    QWidget* answer_ = nullptr;
    QLineEdit* replyField_ = nullptr;
    QString reply_;
};
