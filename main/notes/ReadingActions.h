#pragma once

#include "notes/Reminder.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class CoupleCloud;

// What the reading card does with its note, apart from showing it: the
// store, the history that reaches the partner, the stamps and the voice. The
// card calls it and shows what it answers, so it is tested without a window.
class ReadingActions {
  public:
    // What reading asks of features it does not own: a service of the
    // program, connected by the composition.
    // Unset, the action still completes and nothing else happens.
    struct Links {
        std::function<void(const QString& path)> playVoice;
        std::function<void(const QString& path)> toggleVoice;
        std::function<void(const QUuid& listItem)> tickListItem;
    };
    static Links& links();

    // How a card left alone leaves.
    enum class Exit { pin, putAway };

    // A card with a voice note stays at least this long.
    static constexpr double kVoiceMinimum = 40;
    // Each line below the card's box holds a card left alone this much
    // longer, up to the longest stay: a long letter can be read whole.
    static constexpr double kLineBelowSeconds = 3;
    static constexpr double kLongestStay = 300;

    // Sends through the shared cloud client.
    explicit ReadingActions(const Reminder& reminder);
    ReadingActions(const Reminder& reminder, CoupleCloud& cloud);

    const Reminder& reminder() const { return reminder_; }

    // The card shows: the stamps a letter earns by being read.
    void opened();
    // The first like records "liked" in the history, which sends it, and
    // counts a heart; the toast saying what became of it. Later likes of the
    // same card do nothing and answer none. Without a pair nothing is
    // recorded or counted, the card stays unliked and the toast says to pair
    // first.
    std::optional<QString> like();
    bool liked() const { return liked_; }

    struct Reply {
        QString text;   // as kept and sent: trimmed
        QString toast;  // what became of it when it was sent
        // Refused for want of a pair: nothing was kept, recorded or earned.
        bool sent = true;
    };
    // Keeps the reply on the note, records it in the history and earns the
    // first-reply stamp; none for a blank one, which changes nothing. The
    // note is put away separately, once the reply has flown.
    std::optional<Reply> reply(const QString& raw);

    // The note is finished with: put away, crumpled or answered. A letter
    // that had been left unread is read now.
    void putAway();
    // The card left by itself: put away all the same, but a partner letter
    // not seen whole stays unread, for the badges and the inbox.
    void leftAlone(bool seenWhole);
    // Pinned by hand: read, and kept open on the pin board.
    void pinnedByHand();
    // Thrown off the card: put away; the text said where it went.
    QString throwAway();
    // "Aldım" on a shopping item: ticks its list entry.
    void check();
    Exit whenLeftAlone() const;
    // Seconds without a touch after which the card leaves by itself, from
    // the time its handwriting takes and the lines it cannot show at once.
    double leavesAfter(double writing, int linesBelow) const;

    // The voice file of a voice note: only a plain file name in the voice
    // folder counts.
    std::optional<QString> voicePath() const;
    // A voice note plays by itself once the card shows, except in the night
    // quiet; whether it played.
    bool playByItself() const;
    // The "Dinle" pill: starts or stops it, in the quiet too.
    void listen() const;

  private:
    Reminder reminder_;
    CoupleCloud& cloud_;
    bool liked_ = false;
};
