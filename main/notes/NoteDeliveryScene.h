#pragma once

#include "notes/DeliveryPolicy.h"
#include "notes/NoteCardView.h"
#include "notes/ReadingCard.h"
#include "notes/Reminder.h"
#include "platform/Screens.h"
#include "stage/StageScene.h"
#include "stage/StageWindow.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

class Puppet;

// Brings a delivered note onto the screen and hands it to a reading card:
// quick, the card shoots out of the menu-bar heart; full, the character
// rises from the bottom edge with an envelope that flies up and opens. The
// scene completes only when the reading card finishes, so later scenes wait
// while the user reads; hurried by a newer moment, it completes once the card
// is up and leaves the card standing on its own. Create it with std::make_shared.
class NoteDeliveryScene : public StageScene,
                          public std::enable_shared_from_this<NoteDeliveryScene> {
  public:
    static constexpr double kQuickHandOff = 0.62;
    static constexpr double kFullPulse = 0.8;
    static constexpr double kOverlayAfterHandOff = 0.6;

    explicit NoteDeliveryScene(Reminder reminder);
    ~NoteDeliveryScene() override;
    void play(std::function<void()> done) override;
    void hurry() override;

    const Reminder& reminder() const { return reminder_; }
    // The style the delivery policy chose when the scene started playing.
    std::optional<DeliveryPolicy::Style> style() const { return style_; }
    StageWindow* overlay() const { return overlay_.get(); }
    const std::shared_ptr<ReadingCard>& reading() const { return reading_; }
    Puppet* puppet() const { return puppet_.get(); }

  private:
    void playQuick(QPointF target, const Screen& screen, std::function<void()> done);
    void playFull(QPointF target, const Screen& screen, std::function<void()> done);
    void handOff(const std::shared_ptr<NoteCardView>& card, QPointF target, const Screen& screen,
                 std::function<void()> done);

    Reminder reminder_;
    std::optional<DeliveryPolicy::Style> style_;
    std::shared_ptr<StageWindow> overlay_;
    std::shared_ptr<ReadingCard> reading_;
    std::unique_ptr<Puppet> puppet_;
    // The director's `done`, called once: by the card's finish or by a hurry.
    std::shared_ptr<std::function<void()>> finish_;
    // Holds the card once the scene has let it stand on its own.
    std::shared_ptr<std::shared_ptr<ReadingCard>> standing_;
    bool hurried_ = false;
};
