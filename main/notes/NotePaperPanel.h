#pragma once

#include "cloud/Stroke.h"
#include "platform/ActiveWindow.h"
#include "platform/Services.h"

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class PaperView;

// The letter paper's window: one sheet at a time, floating above ordinary
// windows without a title bar. Sending or cancelling closes it and gives the
// keyboard back to the window that had it before.
class NotePaperPanel : public QWidget {
    Q_OBJECT
  public:
    // Where the open window is kept: a service of the program.
    static Services::Maker openState();
    static constexpr int kSheetSide = 440;
    // Room around the sheet for its shadow.
    static constexpr int kShadow = 16;

    // Opens the letter paper, or brings the open one to the front unchanged.
    static void show();
    // Fills the open sheet with a sample letter and saves a PNG of it at
    // `path` 0.3 s later, printing "paper snapshot saved" once written and
    // "paper snapshot failed <path>" when not; nothing when none is open.
    static void debugSnapshot(const QString& path);
    // The open letter panel, or null.
    static NotePaperPanel* current();

    PaperView* paper() const { return paper_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    NotePaperPanel();
    void send(const QString& text, const QList<Stroke>& strokes, QSizeF canvas);
    // Closes only the current panel and hands the keyboard back.
    void closeLetter();

    PaperView* paper_;
    // A letter handed over and not yet on the disk: the sheet waits for it,
    // and a second send of the same words goes nowhere.
    bool sending_ = false;
    std::optional<ActiveWindow::Id> previousApp_;
    // The window open now, if any.
    static QPointer<NotePaperPanel>& opened();
};
