#pragma once

#include "cloud/Stroke.h"

#include <QList>
#include <QSizeF>
#include <QString>

class CoupleCloud;

// What sending the letter paper does apart from its window: the history,
// which hands the letter to the cloud client, and what the user is told of
// it. The panel calls it and shows what it answers, so it is tested without
// a window.
class NotePaperSend {
  public:
    // Sends through the shared cloud client.
    NotePaperSend();
    explicit NotePaperSend(CoupleCloud& cloud);

    // Records the letter (its text, none when empty, and its handwriting on
    // `canvas`) in the history, which sends it; the toast saying what became
    // of it.
    QString send(const QString& text, const QList<Stroke>& strokes, QSizeF canvas);

  private:
    CoupleCloud& cloud_;
};
