#pragma once

#include "notes/Intent.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The smart-input bar: a line in handwriting, four intent chips and a
// preview of what sending will do. Return sends under the picked intent, or
// the guessed one; Tab picks the next intent.
class SmartInputView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kFontSize = 26;

    SmartInputView(std::function<void()> onDone, std::function<QPointF()> origin, bool autofocus,
                   QWidget* parent = nullptr);

    // Escape: the host closes the bar.
    std::function<void()> onExit;

    QString text() const;
    void setText(const QString& text);
    std::optional<Intent> picked() const { return picked_; }
    void pick(Intent intent);
    // The picked intent, else the guess for the text.
    Intent effectiveIntent() const;
    // Picks the intent after the effective one: partner, remind, list, mine, partner.
    void cycle();
    // Takes the text for sending; nothing when it is blank.
    void send();

    QPlainTextEdit* field() const { return field_; }
    const QList<QPushButton*>& chips() const { return chips_; }
    QString previewText() const;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void fitField();

    std::function<void()> onDone_;
    std::function<QPointF()> origin_;
    bool autofocus_;
    std::optional<Intent> picked_;

    QPlainTextEdit* field_;
    QList<QPushButton*> chips_;
    QLabel* preview_;
};
