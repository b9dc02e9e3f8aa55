#pragma once

#include "devtools/PartnerTab.h"
#include "home/PartnerActions.h"

#include <QImage>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

// The partner test panel's content: a header with the partner's picture,
// a bar of four tabs and the chosen tab below it.
class PartnerView : public QWidget {
    Q_OBJECT
  public:
    explicit PartnerView(PartnerActions actions, QWidget* parent = nullptr);

    // The tab a newly opened panel starts on.
    static PartnerTab& startTab();
    // Holds it: a service of the program.
    struct StartTab {
        PartnerTab tab = PartnerTab::send;
    };
    // The peek pose of the character the scenes show, cut to a square at its
    // top; taken once per run.
    static QImage headshot();
    // The top square of a picture, horizontally centred; the whole picture
    // when it cannot be cut.
    static QImage topSquare(const QImage& image);
    // "Senden gelenler" with the number of sends waiting for an answer.
    static QString inboxLabel(int waiting);
    // "Oyunlar" with the number of games waiting for the partner.
    static QString gamesLabel(int waiting);

    PartnerTab tab() const { return tab_; }
    void setTab(PartnerTab tab);
    QWidget* content() const { return content_; }
    QAbstractButton* tabButton(PartnerTab tab) const;

  private:
    void refreshLabels();
    void restyleTabs();

    PartnerActions actions_;
    PartnerTab tab_;
    QList<QAbstractButton*> tabs_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
};
