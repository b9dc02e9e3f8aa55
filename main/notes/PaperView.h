#pragma once

#include "cloud/Stroke.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class InkView;
class QTextEdit;

// The pink capsule send button.
class PillButton : public QWidget {
    Q_OBJECT
  public:
    PillButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
    QString title() const { return title_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QString title_;
    std::function<void()> action_;
    bool pressed_ = false;
};

// The sheet of lined letter paper: typed handwriting and mouse ink on one
// writing area, "Gönder" and "Vazgeç". Ctrl + Return (or keypad Enter)
// sends, Escape cancels, a plain Return starts a new line.
class PaperView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kLineHeight = 38;
    static constexpr double kFontSize = 30;

    explicit PaperView(QSize size, QWidget* parent = nullptr);
    ~PaperView() override;

    std::function<void(const QString& text, const QList<Stroke>& strokes, QSizeF canvas)> onSend;
    std::function<void()> onCancel;

    QTextEdit* textView() const { return textView_; }
    // The drawing layer over the writing area. It takes every click there
    // (the caret never moves under the pen) but never the keyboard, so typing
    // goes on in the text view. A bare click leaves no mark.
    InkView* ink() const { return ink_; }
    // The writing area in the sheet's widget coordinates (y down).
    QRect writingArea() const;
    // The y of each ruled line in widget coordinates, top to bottom.
    QList<double> ruledLines() const;

    // Hands the trimmed text, the strokes and the canvas size to `onSend`,
    // or shakes the sheet when there is neither text nor a stroke.
    void submit();
    // The sheet grows in from 85 %; the shake moves it left and right.
    void popIn();
    void shake();
    // True while the shake runs (tests).
    bool shaking() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    // True when the key is Ctrl + Return or Ctrl + keypad Enter.
    static bool isSendKey(const QKeyEvent* event);

    QTextEdit* textView_;
    InkView* ink_;
    class Motion;
    std::unique_ptr<Motion> motion_;
};
