#pragma once

#include "cloud/Stroke.h"
#include "notes/Reminder.h"

#include <QDateTime>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class InkView;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The composer's content: a note to self, typed or drawn, and when it shall
// come back. Sending hands a finished reminder to `onSend`; nothing leaves
// the computer.
class ComposerView : public QWidget {
    Q_OBJECT
  public:
    enum class Mode { write, draw };
    enum class Quick { seconds10, minute1, minutes10, hour1 };

    static constexpr double kWidth = 400;
    static QSizeF canvasSize() { return {364, 170}; }

    // The preset buttons in order; the raw value is the (untranslated) label.
    static const QList<Quick>& allQuicks();
    static QString rawValue(Quick quick);
    static int seconds(Quick quick);
    static QString rawValue(Mode mode);

    // `developerMode` adds the sender picker (a note "from" the partner).
    ComposerView(std::function<void(const Reminder&)> onSend, std::function<void()> onCancel,
                 bool startInDrawMode, bool developerMode = false, QWidget* parent = nullptr);

    // View state.
    Reminder::Kind from() const { return from_; }
    void setFrom(Reminder::Kind from);
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    QString text() const;
    void setText(const QString& text);
    std::optional<Quick> quick() const { return quick_; }
    // Clicking a preset: selects it, or clears the choice when it was selected.
    void clickQuick(Quick quick);
    const QList<Stroke>& strokes() const { return strokes_; }
    void setStrokes(const QList<Stroke>& strokes);
    InkView* inkView() const { return ink_; }

    // Derived values, read fresh every time.
    std::optional<QDateTime> due() const;
    QString noteText() const;
    bool canSend() const;
    QString preview() const;

    // Builds the reminder (due from this moment) and hands it to `onSend`.
    void send();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void fitTextField();

    std::function<void(const Reminder&)> onSend_;
    std::function<void()> onCancel_;
    bool dark_;

    Reminder::Kind from_ = Reminder::Kind::mine;
    Mode mode_ = Mode::write;
    std::optional<Quick> quick_ = Quick::hour1;
    QList<Stroke> strokes_;

    QList<QPushButton*> fromButtons_;
    QList<QPushButton*> modeButtons_;
    QList<QPushButton*> quickButtons_;
    QWidget* writeCard_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    QWidget* drawCard_ = nullptr;
    InkView* ink_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* sendButton_ = nullptr;
};
