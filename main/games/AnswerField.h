#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

// A rounded text field that grows from two to four lines as the text
// wraps; Return sends (Shift+Return starts a new line).
class AnswerField : public QWidget {
    Q_OBJECT
  public:
    explicit AnswerField(const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void clear() { setText({}); }
    QPlainTextEdit* editor() const { return edit_; }

    static constexpr int kMinLines = 2;
    static constexpr int kMaxLines = 4;

  signals:
    void submitted();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void fitHeight();

    QPlainTextEdit* edit_;
    bool dark_ = false;
    bool themed_ = false;
};
