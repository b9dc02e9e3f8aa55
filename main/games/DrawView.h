#pragma once

#include "cloud/GameLine.h"
#include "games/DrawRound.h"
#include "games/GameStore.h"
#include "games/Side.h"
#include "stage/Palette.h"

#include <QWidget>

class GameLabel;
class GamePill;
class SketchPad;
class SketchView;

// A caption over a read-only drawing at 0.875 of the pad's size.
class LabeledSketch : public QWidget {
    Q_OBJECT
  public:
    explicit LabeledSketch(QWidget* parent = nullptr);
    void set(const QString& caption, const QList<GameLine>& lines, const DynamicColor& color);
    GameLabel* caption() const { return caption_; }
    SketchView* sketch() const { return sketch_; }

  private:
    GameLabel* caption_;
    SketchView* sketch_;
};

// The quick-draw screen for one side: the topic, then the start button, the
// running pad with its countdown, this side's sealed drawing, or both
// drawings side by side.
class DrawView : public QWidget {
    Q_OBJECT
  public:
    explicit DrawView(Side side, GameStore& store = GameStore::shared(), QWidget* parent = nullptr);

    DrawRound& round() { return round_; }
    GameLabel* topic() const { return topic_; }
    LabeledSketch* own() const { return own_; }
    LabeledSketch* other() const { return other_; }
    GamePill* newRound() const { return newRound_; }
    LabeledSketch* sealed() const { return sealed_; }
    GameLabel* lockLine() const { return lock_; }
    GameLabel* drewLine() const { return drew_; }
    GameLabel* instruction() const { return instruction_; }
    GamePill* startButton() const { return start_; }
    GameLabel* countdown() const { return countdown_; }
    SketchPad* pad() const { return pad_; }
    GamePill* done() const { return done_; }

  private:
    void refresh();

    Side side_;
    GameStore& store_;
    DrawRound round_;
    GameLabel* topic_;
    QWidget* revealed_;
    LabeledSketch* own_;
    LabeledSketch* other_;
    GamePill* newRound_;
    QWidget* submitted_;
    LabeledSketch* sealed_;
    GameLabel* lock_;
    QWidget* idle_;
    GameLabel* drew_;
    GameLabel* instruction_;
    GamePill* start_;
    QWidget* running_;
    GameLabel* countdown_;
    SketchPad* pad_;
    GamePill* done_;
};
