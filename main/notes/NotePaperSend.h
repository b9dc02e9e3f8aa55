#pragma once

#include "cloud/Stroke.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>

class CoupleCloud;

// What sending the letter paper does apart from its window: whether it can
// go at all, the drawer and the history, which hands the letter to the cloud
// client, and what the user is told of it. The panel calls it and shows what
// it answers, so it is tested without a window.
class NotePaperSend {
  public:
    // Sends through the shared cloud client.
    NotePaperSend();
    explicit NotePaperSend(CoupleCloud& cloud);

    struct Result {
        // On its way, or waiting for the backend: the paper is done with.
        // Else it stays with its words and nothing was kept.
        bool sent = false;
        QString toast;
    };
    // Records the letter (its text, none when empty, and its handwriting on
    // `canvas`) in the drawer and the history, which sends it, unless there
    // is no pair to send it to. `done` hears what to tell the user: at once
    // when nothing was kept, else on the main loop once the records are on
    // the disk, so that nothing is said to be kept before it is; a record the
    // disk refused is never said to have gone.
    void send(const QString& text, const QList<Stroke>& strokes, QSizeF canvas,
              std::function<void(const Result&)> done);

  private:
    CoupleCloud& cloud_;
};
