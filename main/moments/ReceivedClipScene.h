#pragma once

#include "notes/SharedItem.h"
#include "stage/StageScene.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class StageWindow;

// A received clipboard item: a paper plane flies out of the menu-bar heart
// along a curve and turns into a card with the text, and buttons to copy
// it, open it when it is a web link, or close it. The card closes itself
// after 14 s. The partner's text is shown as plain text, exactly as sent.
// Create it with std::make_shared: its steps and buttons refer to it weakly.
class ReceivedClipScene : public StageScene,
                          public std::enable_shared_from_this<ReceivedClipScene> {
  public:
    static constexpr double kFlightSeconds = 0.8;
    static constexpr double kCardSeconds = 14;
    static constexpr double kCardWidth = 280;

    struct Button {
        QString title;
        QRectF hit;  // in the card window's coordinates
        std::function<void()> action;
    };

    explicit ReceivedClipScene(SharedItem item);
    ~ReceivedClipScene() override;
    void play(std::function<void()> done) override;
    // The text is in the drawer already: the card goes.
    void hurry() override {
        if (card_) close();
    }

    const SharedItem& item() const { return item_; }
    StageWindow* card() const { return card_.get(); }
    bool finished() const { return finished_; }
    const QList<Button>& buttons() const { return buttons_; }
    // The card's height: 96 points plus its content.
    double cardHeight() const { return cardHeight_; }

    // How a link is opened; the desktop's opener unless a test replaces it.
    static std::function<void(const QUrl&)>& linkOpener();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<void(const QUrl&)> linkOpener;
    };

  private:
    void showCard(QPointF landing, const struct Screen& screen);
    void close();

    SharedItem item_;
    std::shared_ptr<StageWindow> flight_;
    std::shared_ptr<StageWindow> card_;
    QList<Button> buttons_;
    double cardHeight_ = 0;
    bool finished_ = false;
    std::function<void()> done_;
};
