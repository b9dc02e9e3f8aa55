#pragma once

#include "platform/Services.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class ComposerView;

// The small floating window of the composer: one at a time, titled and
// closable. Sending adds the note to the reminder store and closes it.
class ComposerPanel : public QWidget {
    Q_OBJECT
  public:
    // Where the open window is kept: a service of the program.
    static Services::Maker openState();
    // Opens the composer, or brings the open one to the front unchanged.
    static void show(bool drawing);
    // Closes the open composer, if any.
    static void close();
    // The open composer, or null.
    static ComposerPanel* current();
    // Asked when a composer opens: whether to offer the sender picker. The
    // shell installs the developer switch here.
    static std::function<bool()>& developerMode();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<bool()> developerMode;
    };

    ComposerView* view() const { return view_; }
    // Writes a PNG of the content to `path` and prints "composer snapshot
    // <path> size=(w, h)", or "composer snapshot failed <path>" when the
    // file could not be written.
    void saveSnapshot(const QString& path);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    explicit ComposerPanel(bool drawing);

    ComposerView* view_;
    bool dark_;
    // The window open now, if any.
    static QPointer<ComposerPanel>& opened();
};
