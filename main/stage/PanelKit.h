#pragma once

#include "stage/Palette.h"

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

class QLayout;
class QLineEdit;
class QPlainTextEdit;

// The pieces the floating panel windows (pairing, report, privacy, the
// keepsake box, the character windows, the moments' small panels) are built
// from, in the shared panel look. Sizes are in points; colours follow the
// appearance of the window a piece sits in.
namespace PanelKit {

// The system font at a size and weight.
QFont font(double size, QFont::Weight weight = QFont::Normal, bool italic = false);
// A colour as a style-sheet value.
QString css(const QColor& color);

// A label that always shows its text as plain text.
QLabel* label(const QString& text, double size, QFont::Weight weight, const DynamicColor& color,
              bool dark, QWidget* parent = nullptr);
// Gives a wrapping label a fixed width and the height its text needs at that
// width (fixed-size layouts do not ask labels for heights by width). Call
// again after changing its text.
void fitWrapped(QLabel* label, int width);
// Empties a layout: its widgets go at once from sight and later from memory,
// so that a button may clear the layout it sits in.
void clear(QLayout* layout);
// Thin scroll bars in the panel colours, as a style sheet.
QString scrollBarStyle(bool dark);
// The rounded-border field look in the panel colours, as a style sheet for
// the controls `selector` names, with their inner `padding` (CSS).
QString fieldStyle(bool dark, const QString& selector, const QString& padding);
// A rounded-border field in the panel colours.
void styleField(QWidget* field, bool dark);
// Centres a top-level window on the primary screen.
void centre(QWidget* window);
// Sizes a top-level window to its content, centres it and shows it in front
// with the keyboard.
void showCentred(QWidget* window);

// A titled, closable, fixed-size window that floats above the others, with
// the shared panel background behind its content, in the current theme's
// appearance unless given one. Given another appearance later (a window that
// follows the theme), it takes that one's colours. `onClose` runs for every
// way of closing it.
class Window : public QWidget {
    Q_OBJECT
  public:
    explicit Window(const QString& title);
    Window(const QString& title, bool dark);
    bool dark() const { return dark_; }
    std::function<void()> onClose;
    // Return or Enter that no control inside took.
    std::function<void()> onReturn;
    // Escape that no control inside took.
    std::function<void()> onEscape;
    // After the window took another appearance; its own colours are already updated.
    std::function<void()> onRestyle;

    // Centres the window on the primary screen.
    void centre();
    // Shows the window in front and gives it the keyboard.
    void bringForward();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Gives the window the colours of its appearance, which its controls inherit.
    virtual void applyPalette();

  private:
    bool dark_;
};

// The wide button with an icon: 320 x 46, filled with the accent or on a card.
class BigButton : public QAbstractButton {
    Q_OBJECT
  public:
    BigButton(QString icon, const QString& title, bool filled, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {320, 46}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString icon_;
    bool filled_;
};

// A 32-point capsule with a title, on a card or filled with the accent.
class CapsuleButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit CapsuleButton(const QString& title, bool filled = false, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void setTitle(const QString& title);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool filled_;
};

// A button that is only its title.
class TextButton : public QAbstractButton {
    Q_OBJECT
  public:
    TextButton(const QString& title, double size, const DynamicColor& color,
               QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double size_;
    const DynamicColor& color_;
};

// A rounded card behind its children: a palette colour, or any colour.
class Card : public QWidget {
    Q_OBJECT
  public:
    Card(double radius, const DynamicColor& color, QWidget* parent = nullptr);
    Card(double radius, const QColor& color, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double radius_;
    const DynamicColor* dynamic_ = nullptr;
    QColor color_;
};

// A number in an 18-point accent circle.
class StepBadge : public QWidget {
    Q_OBJECT
  public:
    explicit StepBadge(int number, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {18, 18}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int number_;
};

// An 8-point filled circle in one colour.
class Dot : public QWidget {
    Q_OBJECT
  public:
    explicit Dot(QColor color, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
};

// A small indeterminate progress indicator.
class Spinner : public QWidget {
    Q_OBJECT
  public:
    explicit Spinner(QWidget* parent = nullptr);
    ~Spinner() override;
    QSize sizeHint() const override { return {16, 16}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    struct Ticker;
    Ticker* ticker_;
    double angle_ = 0;
};

// A rounded push button with a symbol before its title.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
  public:
    SymbolButton(QString symbol, const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
};

}  // namespace PanelKit
