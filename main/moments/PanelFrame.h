#pragma once

#include "stage/PanelKit.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

// The small floating panels of the moments (quick note, on my way, voice
// note): the panel window in the appearance it was built with, on the panel
// background or the plain window colour. It is deleted once closed.
class PanelFrame : public PanelKit::Window {
    Q_OBJECT
  public:
    // `background`: the shared panel background behind the content, else the
    // plain window colour of the appearance.
    PanelFrame(const QString& title, bool dark, bool background);

    // Sizes the window to its content and centres it on the primary screen.
    void fitAndCentre();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void applyPalette() override;

  private:
    bool background_;
};

// A rounded button drawn in the panel colours: `bordered` on a card with a
// thin outline (tinted when given a tint), or `filled` with a colour and
// white text.
class PanelButton : public QAbstractButton {
    Q_OBJECT
  public:
    enum class Style { bordered, filled };
    PanelButton(const QString& title, Style style, QWidget* parent = nullptr);

    void setTint(const QColor& tint);
    void setSymbol(const QString& symbol);
    void setTitle(const QString& title);
    void setCornerRadius(double radius) { radius_ = radius; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Style style_;
    QColor tint_;
    QString symbol_;
    double radius_ = 6;
};
