/*
 * Plays one voice file at a time and announces when the playing file changes. play() stops the old
 * player first; the end of a file is handled on a later turn, and counts if its generation is
 * still the current one.
 */
#include "moments/VoicePlayer.h"

#include "platform/AudioPlayer.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"

#include <QFileInfo>
#include <QPointer>

VoicePlayer& VoicePlayer::shared() {
    return Services::get<VoicePlayer>();
}

VoicePlayer::VoicePlayer() = default;
VoicePlayer::~VoicePlayer() = default;

void VoicePlayer::play(const QString& path) {
    stop();
    std::unique_ptr<AudioPlayer> player = AudioPlayer::make();
    const int generation = ++generation_;
    QPointer<VoicePlayer> self(this);
    // The end is reported from inside the player's own signal: the player is
    // let go on a later turn.
    player->onFinished = [self, generation, path](bool completed) {
        wait(0, [self, generation, path, completed] {
            if (!self || self->generation_ != generation) return;
            self->player_.reset();
            self->playing_.reset();
            const QString name = QFileInfo(path).fileName();
            logLine(completed ? "VOICE played to the end: " + name
                              : "VOICE playback failed: " + name);
            emit self->playingChanged();
            if (completed) emit self->finished(path);
        });
    };
    // On failure playing_ stays empty, and stop() above has already announced the end of a
    // previous file.
    if (!player->play(path)) return;
    player_ = std::move(player);
    playing_ = path;
    emit playingChanged();
}

void VoicePlayer::stop() {
    // Makes an end report still queued from the old player stale, so that it cannot reset the one
    // that follows.
    ++generation_;
    const bool was = playing_.has_value();
    if (player_) player_->stop();
    player_.reset();
    playing_.reset();
    if (was) emit playingChanged();
}

void VoicePlayer::toggle(const QString& path) {
    if (playing_ == path) {
        stop();
    } else {
        play(path);
    }
}
