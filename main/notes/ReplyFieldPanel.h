#pragma once

#include "platform/OverlayWindow.h"

#include <QRectF>
#include <QString>

#include <functional>

class QPlainTextEdit;

// The borderless field a reply is written in, laid over the reading card's
// paper slip in the handwriting font: Enter sends, Escape cancels. Unlike the
// other overlays it takes the keyboard; its owner hands the focus back.
class ReplyFieldPanel : public OverlayWindow {
    Q_OBJECT
  public:
    static constexpr double kFontSize = 26;
    static constexpr int kMaxLines = 2;

    // `frame` in global coordinates; shown only when the owner presents it.
    explicit ReplyFieldPanel(const QRectF& frame);

    std::function<void(const QString&)> onSubmit;
    std::function<void()> onCancel;

    QPlainTextEdit* field() const { return field_; }
    QString text() const;
    void setText(const QString& text);

    // Shows the panel above the card and gives the field the keyboard.
    void presentAndFocus();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPlainTextEdit* field_;
};
