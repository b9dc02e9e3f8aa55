#pragma once

#include "games/GameKind.h"
#include "home/HomePage.h"
#include "notes/AnimationStyle.h"
#include "notes/Reminder.h"
#include "platform/Services.h"
#include "stage/PanelTheme.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The home window's view model: the selected page, copies of settings owned
// elsewhere (each change is written back to its owner) and what the window
// counts and lists, recomputed by reload(). The shell builds it when the
// home panel first opens and reloads it at every opening.
class HomeModel : public QObject {
    Q_OBJECT
  public:
    explicit HomeModel(QObject* parent = nullptr);

    HomePage page() const { return page_; }
    void setPage(HomePage page);
    // A game the together page is to open once.
    std::optional<GameKind> pendingGame() const { return pendingGame_; }
    void setPendingGame(std::optional<GameKind> game);

    const QString& listPreview() const { return listPreview_; }
    int pinned() const { return pinned_; }
    int sealed() const { return sealed_; }
    const std::optional<QString>& quietLabel() const { return quietLabel_; }
    bool hasClipboard() const { return hasClipboard_; }
    // The partner's letters already opened, newest first; a sealed one joins
    // them once it is opened (the sealed count stands for it until then).
    // Listed when first asked for after a change: most changes reach a
    // window that shows none of them.
    const QList<Reminder>& incoming() const;
    // The first of them, found without listing them all.
    std::optional<Reminder> newestIncoming() const;
    int unseen() const { return unseen_; }
    const QImage& avatar() const { return avatar_; }

    // Mirrored settings; every assignment is written through.
    const QString& partnerName() const { return partnerName_; }
    void setPartnerName(const QString& name);
    bool nightQuiet() const { return nightQuiet_; }
    void setNightQuiet(bool on);
    bool alwaysSeal() const { return alwaysSeal_; }
    void setAlwaysSeal(bool on);
    // Only a copy: the settings page registers the login item itself.
    bool loginItem() const { return loginItem_; }
    void setLoginItem(bool on);
    AnimationStyle animation() const { return animation_; }
    void setAnimation(AnimationStyle style);
    int sizeIndex() const { return sizeIndex_; }
    void setSizeIndex(int index);
    bool sound() const { return sound_; }
    void setSound(bool on);
    PanelTheme theme() const { return theme_; }
    void setTheme(PanelTheme theme);
    bool edgeBadge() const { return edgeBadge_; }
    void setEdgeBadge(bool on);

    // Re-reads everything the window counts and lists.
    void reload();
    // The inbox was looked at: the partner's letters stop counting as new.
    void markSeen();

    // Deletes a letter for good: from the store, and its envelope from the
    // sealed tray and its card from the pin board with it.
    static void deleteLetter(const QUuid& id);

    // The edge badge's count: new partner letters, sealed letters and games
    // waiting for the user. The letters are counted as the store changes, so
    // asking after each arrival walks none of them; changes nothing.
    static int unseenCount();
    // The count of new letters behind unseenCount.
    static Services::Maker unseenState();
    // The greeting for the hour of now.
    static QString greeting();
    // Today or yesterday with the clock, else day, month and clock.
    static QString when(const QDateTime& date);
    // The shown character's peek pose cut to a square at its top; null when
    // the pose cannot be read.
    static QImage headshot();
    // The shared list's line: the first three open texts, then "+N".
    static QString preview(const QStringList& open);
    // The size preset a character scale selects: the first within 0.001,
    // else the middle one.
    static int sizeIndexFor(double scale);

  signals:
    void changed();
    void themeChanged();

  private:
    static QDateTime seenDate();

    HomePage page_ = HomePage::home;
    std::optional<GameKind> pendingGame_;
    QString listPreview_;
    int pinned_ = 0;
    int sealed_ = 0;
    std::optional<QString> quietLabel_;
    bool hasClipboard_ = false;
    QString partnerName_;
    bool nightQuiet_ = true;
    bool alwaysSeal_ = false;
    bool loginItem_ = false;
    AnimationStyle animation_ = AnimationStyle::balanced;
    int sizeIndex_ = 1;
    bool sound_ = true;
    PanelTheme theme_ = PanelTheme::light;
    bool edgeBadge_ = true;
    mutable std::optional<QList<Reminder>> incoming_;
    int unseen_ = 0;
    QImage avatar_;
};
