#pragma once

#include "stage/Palette.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <functional>

// The small floating panels of the moments (quick note, on my way, voice
// note): a titled, closable window above the others, in the appearance it
// was built with. It is deleted once closed.
class PanelFrame : public QWidget {
    Q_OBJECT
  public:
    // `background`: the shared panel background behind the content, else the
    // plain window colour of the appearance.
    PanelFrame(const QString& title, bool dark, bool background);
    bool dark() const { return dark_; }

    // Runs once, for every way of closing the window.
    std::function<void()> onClose;
    // Escape, when no control inside took it.
    std::function<void()> onEscape;
    // After the window was given another appearance (a theme change); the
    // window's own colours are already updated.
    std::function<void()> onRestyle;

    // Sizes the window to its content and centres it on the primary screen.
    void centre();
    // Shows the window in front and gives it the keyboard.
    void bringForward();

    static QFont font(double size, QFont::Weight weight = QFont::Normal);
    // A label that always shows its text as plain text.
    static QLabel* label(const QString& text, double size, QFont::Weight weight,
                         const QColor& color, QWidget* parent);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void applyPalette();

    bool dark_;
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
