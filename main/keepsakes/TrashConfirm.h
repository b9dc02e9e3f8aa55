#pragma once

#include <QWidget>

#include <functional>

namespace KeepsakeLook {
class Capsule;
class SymbolButton;
}  // namespace KeepsakeLook

// A delete button that asks once more: the trash symbol, then "Sil" and
// "Vazgeç" in its place until one of them is clicked.
class TrashConfirm : public QWidget {
    Q_OBJECT
  public:
    explicit TrashConfirm(std::function<void()> action, QWidget* parent = nullptr);

    bool asking() const { return asking_; }
    void setAsking(bool asking);

    // Tests click through these.
    KeepsakeLook::SymbolButton* trash() const { return trash_; }
    KeepsakeLook::Capsule* confirm() const { return confirm_; }
    KeepsakeLook::Capsule* cancel() const { return cancel_; }

  signals:
    void askingChanged(bool asking);

  private:
    std::function<void()> action_;
    bool asking_ = false;
    KeepsakeLook::SymbolButton* trash_;
    KeepsakeLook::Capsule* confirm_;
    KeepsakeLook::Capsule* cancel_;
};
