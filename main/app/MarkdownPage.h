#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// A text in a small subset of Markdown, line by line: "# " a title, "## " a
// section heading, "- " a bullet item, any other line a paragraph whose
// emphasis, strong emphasis, code spans and links are shown. Blank lines
// take no space. Scrolls vertically.
class MarkdownPage : public QWidget {
    Q_OBJECT
  public:
    MarkdownPage(const QString& text, bool dark, QWidget* parent = nullptr);

    enum class Kind { title, heading, bullet, paragraph };
    struct Row {
        Kind kind;
        QString text;  // without its marker
        bool operator==(const Row&) const = default;
    };
    // The rows of a text, split at every line feed; blank lines give none.
    static QList<Row> rows(const QString& text);
    // One line's inline styles as rich text; everything else escaped. Only
    // web and mail links become links.
    static QString inlineHtml(const QString& line);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool dark_;
};
