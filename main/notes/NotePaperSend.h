#pragma once

#include "cloud/Stroke.h"

#include <QList>
#include <QSizeF>
#include <QString>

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
    // is no pair to send it to.
    Result send(const QString& text, const QList<Stroke>& strokes, QSizeF canvas);

  private:
    CoupleCloud& cloud_;
};
