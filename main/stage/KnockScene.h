#pragma once

#include "stage/PuppetScene.h"

#include <QDateTime>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The character rises at the bottom right of the main screen and knocks on
// the glass three times. With a note it then holds an envelope: a click
// opens the note as a card, and without a click the note is sealed after
// 10 s; either way the note is handed off once, to whoever asked for the scene.
// Create it with std::make_shared: its steps and handlers refer to it weakly.
class KnockScene : public PuppetScene, public std::enable_shared_from_this<KnockScene> {
  public:
    static constexpr double kSealAfter = 10;

    // The note, the moment the envelope was held out, and the point the card
    // opens from when clicked (none: sealed without a click).
    using HandOff = std::function<void(const QString& note, const QDateTime& heldSince,
                                       std::optional<QPointF> openedFrom)>;

    // `note` is trimmed; a note of white space only is no note.
    explicit KnockScene(const QString& note = {}, HandOff handOff = {});
    ~KnockScene() override;
    void play(std::function<void()> done) override;
    // Seals the note as soon as the envelope is out.
    void hurry() override;

    const QString& note() const { return note_; }
    bool opened() const { return opened_; }

  private:
    void click();
    void seal();
    // The character sinks after `delay` s and the scene ends 0.5 s after that.
    void leave(double delay);

    QString note_;
    bool opened_ = false;
    bool hurried_ = false;
    bool envelopeOut_ = false;
    HandOff handOff_;
    std::optional<QDateTime> heldSince_;
};
