#pragma once

#include "characters/CharacterExchange.h"
#include "platform/RunLoop.h"
#include "platform/Task.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class CoupleCloud;

// What the character creation window shows and does, without widgets: the
// photo and consent of the form, a generation run with its creeping progress,
// the result, going back to a built-in character and bringing back an
// earlier drawn one. `changed` fires after every change.
class CharacterFlow : public QObject {
    Q_OBJECT
  public:
    enum class Screen { form, generating, result };

    CharacterFlow(CharacterExchange& exchange, CoupleCloud& cloud, bool startOver,
                  QObject* parent = nullptr);
    // The same with the shared exchange and cloud client.
    explicit CharacterFlow(bool startOver, QObject* parent = nullptr);

    Screen screen() const;
    const QImage& photo() const { return photo_; }
    bool consent() const { return consent_; }
    bool dropping() const { return dropping_; }
    bool generating() const { return generating_; }
    double progress() const { return progress_; }
    const std::optional<QString>& message() const { return message_; }
    const std::optional<QString>& mineID() const { return mineID_; }
    bool startingOver() const { return startOver_; }
    const std::optional<QString>& previousID() const { return previousID_; }
    bool paired() const;
    // The create button's label, and whether it can be pressed.
    QString createTitle() const;
    bool canCreate() const { return !photo_.isNull() && consent_; }

    // The photo intake.
    void toggleConsent();
    void setDropping(bool dropping);
    // A dropped file: a photo clears the message, a refusal sets its text.
    Task<void> takeDroppedFile(QString path);
    // A file chosen in the file dialog: a photo leaves the message alone; a
    // file that does not decode changes nothing.
    Task<void> takePickedFile(QString path);
    // Image data dropped without a file.
    void takeImage(const QImage& image);

    // The create button: prepares the photo and draws from it.
    void start();
    // A generation run around `work`.
    Task<void> run(std::function<Task<CharacterExchange::Result<void>>()> work);
    // Asks the backend for the newest earlier character, once on show.
    Task<void> findPrevious();
    Task<void> restore(QString id);
    Task<void> backToBuiltIn();
    // The result screen's "new photo": the empty form, the character kept.
    void newPhoto();
    // The form's "never mind": back to the result screen.
    void keepCurrent();

    // Seconds between progress ticks, and each tick's step towards 0.95.
    static constexpr double kTickSeconds = 0.5;
    static constexpr double kCreep = 0.012;

  signals:
    void changed();

  private:
    CharacterExchange& exchange_;
    CoupleCloud& cloud_;
    QImage photo_;
    bool consent_ = false;
    bool dropping_ = false;
    bool generating_ = false;
    double progress_ = 0;
    std::optional<QString> message_;
    std::optional<QString> mineID_;
    bool startOver_;
    std::optional<QString> previousID_;
    Timer ticker_;
};
