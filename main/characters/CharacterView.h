#pragma once

#include "characters/CharacterFlow.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class LoadingCard;
class QVBoxLayout;

// The character creation window's content: the form (guidance, samples,
// the photo drop zone and the consent), the generating card and the result.
// It shows its flow and hands it the user's actions.
class CharacterView : public QWidget {
    Q_OBJECT
  public:
    CharacterView(CharacterFlow& flow, bool dark, std::function<void()> close,
                  QWidget* parent = nullptr);

    CharacterFlow& flow() { return flow_; }
    // Chooses a photo in the file dialog.
    void pick();
    // The file dialog's filter: its label in the application language.
    static QString photoFilter();
    // Opens the privacy policy; the shell fills it in.
    static std::function<void()>& privacyHook();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<void()> privacy;
    };

    static constexpr int kWidth = 520;
    static constexpr int kInset = 24;

  signals:
    // The content's height changed with its screen.
    void resized();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void rebuild();
    QWidget* guide();
    QWidget* outcome();
    QWidget* dropZone();
    QWidget* consentCard();
    QWidget* form();
    QWidget* result();

    CharacterFlow& flow_;
    bool dark_;
    std::function<void()> close_;
    bool shownOnce_ = false;
    QString lastKey_;
    QVBoxLayout* column_ = nullptr;
    QPointer<LoadingCard> loading_;
};
