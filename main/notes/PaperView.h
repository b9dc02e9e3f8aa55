#pragma once

#include "cloud/Stroke.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTextEdit;

// The drawing layer over the letter's writing area. It takes every click
// there (the caret never moves under the pen) but never the keyboard, so
// typing goes on in the text view. Points: origin at the area's bottom
// left, y up, not clipped.
class InkOverlay : public QWidget {
    Q_OBJECT
  public:
    explicit InkOverlay(QWidget* parent = nullptr);

    // Told after each finished stroke.
    std::function<void()> onStroke;
    const QList<Stroke>& strokes() const { return strokes_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPointF local(const QMouseEvent* event) const;
    double elapsed();

    QList<Stroke> strokes_;
    // Never reset while the sheet exists: all times of a letter count from
    // its first point, pauses included.
    std::optional<double> start_;
    bool drawing_ = false;
};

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
    InkOverlay* ink() const { return ink_; }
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
    InkOverlay* ink_;
    class Motion;
    std::unique_ptr<Motion> motion_;
};
