#pragma once

#include "platform/OverlayWindow.h"
#include "platform/Services.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

// The photo of an opened surprise as a slightly turned white print under the
// menu bar, the sender's words handwritten under it, with love and close
// buttons and a footnote with a report link. One at a time; it closes itself
// after 25 s. The caption is the partner's text, drawn as plain text.
class PhotoCard : public OverlayWindow {
    Q_OBJECT
  public:
    // The open window, kept in the program's set of services.
    static Services::Maker openState();
    static constexpr double kSeconds = 25;
    static constexpr double kSlide = 30;

    // Closes an open card, then shows a new one for the decoded photo; nothing
    // for a null image. `from` (where the box opened) does not move it.
    static void show(const QImage& image, const std::optional<QString>& caption, QPointF from);
    // The card on screen, or null.
    static PhotoCard* visible();
    // Told of the report link's press (kind "photo", the caption); set at launch.
    static std::function<void(const QString& kind, const QString& excerpt)>& reportHook();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<void(const QString& kind, const QString& excerpt)> report;
    };

    void close();
    // Tells the partner once that the photo was liked.
    void love();

    const std::optional<QString>& caption() const { return caption_; }
    // The buttons' places in the card (Qt coordinates), for clicks and tests.
    QRectF loveButton() const { return love_; }
    QRectF closeButton() const { return close_; }
    QRectF reportButton() const { return report_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    PhotoCard(QImage image, std::optional<QString> caption, QSizeF size);
    static QSizeF layoutSize(const QImage& image, const std::optional<QString>& caption);

    QImage image_;
    std::optional<QString> caption_;
    QRectF love_, close_, report_;
    bool loved_ = false;
    static QPointer<PhotoCard>& current();
};
