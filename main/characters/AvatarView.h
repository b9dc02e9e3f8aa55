#pragma once

#include "characters/AvatarChoice.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

// The character choice window's content: the language menu on first use,
// the five built-in cards and the own-photo card, and the confirm button.
class AvatarView : public QWidget {
    Q_OBJECT
  public:
    AvatarView(AvatarChoice& choice, bool dark, std::function<void()> close,
               QWidget* parent = nullptr);
    AvatarChoice& choice() { return choice_; }
    // Opens the creation window; the panel fills it in.
    std::function<void()> openCreation;

    static constexpr int kWidth = 860;

  signals:
    void resized();

  private:
    void rebuild();
    void apply();

    AvatarChoice& choice_;
    bool dark_;
    std::function<void()> close_;
    QVBoxLayout* column_ = nullptr;
};
