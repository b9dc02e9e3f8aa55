/*
 * Shows a small subset of Markdown as a scrolling page. The text is first cut into rows, one per
 * non-blank line, each with a kind taken from its prefix. The constructor then builds labels for
 * each row; bullets and paragraphs go through the inline converter, which turns emphasis, code and
 * links into the HTML that the labels display, while titles and headings are passed on as they
 * stand. Colours are resolved once, for the theme given at construction.
 */
#include "app/MarkdownPage.h"

#include "stage/PanelBackground.h"
#include "stage/PanelKit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A backslash before any other character is kept as an ordinary backslash.
const QString kEscapable = "\\`*_{}[]()#+-.!<>\"'~|";

// Inline Markdown: code spans, links, strong and plain emphasis with
// asterisks or underscores, and backslash escapes. A delimiter without its
// partner stays as typed.
class Inline {
  public:
    explicit Inline(const QString& s) : s_(s) {}

    // Converts the half-open range [from, to). Emphasis and link labels call it again for their
    // inner text, and the bound keeps an inner call from pairing a mark with one outside its
    // range. Each branch either escapes what it copies or adds tags of its own, so typed "<" never
    // becomes markup.
    QString html(int from, int to) const {
        QString out;
        int i = from;
        while (i < to) {
            const QChar c = s_[i];
            if (c == '\\' && i + 1 < to && kEscapable.contains(s_[i + 1])) {
                out += QString(s_[i + 1]).toHtmlEscaped();
                i += 2;
            } else if (c == '`') {
                // The text between backticks is escaped but not interpreted, so asterisks and
                // brackets in it stay visible.
                const int close = s_.indexOf('`', i + 1);
                if (close < 0 || close >= to) {
                    out += c;
                    ++i;
                    continue;
                }
                out += "<code>" + s_.mid(i + 1, close - i - 1).toHtmlEscaped() + "</code>";
                i = close + 1;
            } else if (c == '[') {
                // link() writes to the output only when it succeeds, so after a failure the
                // bracket can simply be added as text.
                if (const int end = link(i, to, &out); end > 0) {
                    i = end;
                } else {
                    out += c;
                    ++i;
                }
            } else if (c == '*' || c == '_') {
                // A doubled character is tried as strong first. In "**a** b" the mark is two long,
                // the content starts at 2, the partner is found at 3, and scanning goes on from 5.
                const bool strong = i + 1 < to && s_[i + 1] == c;
                const QString mark = strong ? QString(2, c) : QString(c);
                const int open = i + int(mark.size());
                const int close = closing(mark, open, to);
                if (close < 0 || (c == '_' && !atWordEdge(i, close + int(mark.size())))) {
                    // Only the mark is put out as typed; scanning resumes right behind it, so the
                    // text after it can still hold emphasis or links.
                    out += mark;
                    i = open;
                    continue;
                }
                const char* tag = strong ? "b" : "i";
                out += QString("<%1>").arg(tag) + html(open, close) + QString("</%1>").arg(tag);
                i = close + int(mark.size());
            } else {
                out += QString(c).toHtmlEscaped();
                ++i;
            }
        }
        return out;
    }

  private:
    // The partner of an opening mark: not right after it, not after a space.
    int closing(const QString& mark, int from, int to) const {
        // An opening mark followed by a space, or by nothing, opens nothing: "2 * 3" keeps its
        // asterisk.
        if (from >= to || s_[from].isSpace()) return -1;
        // Starting one past the beginning means the emphasis holds at least one character.
        for (int j = from + 1; j + mark.size() <= to; ++j) {
            if (s_.mid(j, mark.size()) != mark || s_[j - 1].isSpace()) continue;
            // "**" is not the end of a plain emphasis.
            if (mark.size() == 1 && j + 1 < to && s_[j + 1] == mark[0]) {
                // Skips the second character of the pair too. In "*a**b**c*" both inner pairs are
                // passed over and the last asterisk closes, which leaves "**b**" to the inner
                // call.
                ++j;
                continue;
            }
            return j;
        }
        return -1;
    }

    // Underscores inside a word (snake_case) are no emphasis.
    bool atWordEdge(int open, int end) const {
        // Looks at the whole line, not just the range being converted, since the neighbours decide
        // whether this is inside a word. Asterisks are not held to this rule.
        const bool before = open == 0 || !s_[open - 1].isLetterOrNumber();
        const bool after = end >= s_.size() || !s_[end].isLetterOrNumber();
        return before && after;
    }

    // "[text](address)": the end of the link, or -1.
    int link(int i, int to, QString* out) const {
        const int close = s_.indexOf("](", i + 1);
        if (close < 0 || close >= to) return -1;
        // Parentheses inside the address come in pairs.
        int end = -1;
        // Depth counts the parentheses opened inside the address. For "b(c))" it rises to 1, the
        // first ")" brings it back to 0, and the second, met at 0, ends the link.
        for (int j = close + 2, depth = 0; j < to && end < 0; ++j) {
            if (s_[j] == '(') ++depth;
            if (s_[j] == ')' && depth-- == 0) end = j;
        }
        if (end < 0) return -1;
        const QString address = s_.mid(close + 2, end - close - 2).trimmed();
        const QUrl url(address, QUrl::StrictMode);
        // The label may hold emphasis or code of its own.
        const QString label = html(i + 1, close);
        // Only these three schemes become clickable, because the labels open links in outside
        // programs. With any other address the label stays as plain text and the address is
        // dropped.
        if (url.isValid() &&
            (url.scheme() == "https" || url.scheme() == "http" || url.scheme() == "mailto")) {
            *out += "<a href=\"" + url.toString(QUrl::FullyEncoded).toHtmlEscaped() + "\">" +
                    label + "</a>";
        } else {
            *out += label;
        }
        // One past the closing parenthesis, hence always above zero, which is how html() tells
        // success from -1.
        return end + 1;
    }

    // A reference, not a copy: the string must outlive this object. inlineHtml keeps to that by
    // using a temporary within one expression.
    const QString& s_;
};

}  // namespace

// Prefixes count only at the very start of a line and with their space, so "### x" becomes a
// paragraph with its hashes. Lines are not joined: two consecutive lines of text make two
// paragraphs.
QList<MarkdownPage::Row> MarkdownPage::rows(const QString& text) {
    QList<Row> rows;
    for (const QString& line : text.split('\n')) {
        if (line.startsWith("# ")) {
            rows << Row{Kind::title, line.mid(2)};
        } else if (line.startsWith("## ")) {
            rows << Row{Kind::heading, line.mid(3)};
        } else if (line.startsWith("- ")) {
            rows << Row{Kind::bullet, line.mid(2)};
        } else if (!line.trimmed().isEmpty()) {
            rows << Row{Kind::paragraph, line};
        }
    }
    return rows;
}

QString MarkdownPage::inlineHtml(const QString& line) {
    return Inline(line).html(0, int(line.size()));
}

MarkdownPage::MarkdownPage(const QString& text, bool dark, QWidget* parent)
    : QWidget(parent), dark_(dark) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the view, so the labels wrap to it and no horizontal bar is
    // needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view and the content must be transparent, or they would cover the background drawn in
    // paintEvent.
    scroll->setStyleSheet(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }" +
        PanelKit::scrollBarStyle(dark));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    const QString link = PanelKit::css(Palette::accent().resolve(dark));
    auto rich = [&](const QString& line) {
        auto* l = new QLabel;
        l->setTextFormat(Qt::RichText);
        // The style element colours links for the chosen theme and goes in front of the converted
        // line, whose own text is already escaped.
        l->setText("<style>a { color: " + link + "; } code { font-family: monospace; }</style>" +
                   inlineHtml(line));
        l->setWordWrap(true);
        l->setOpenExternalLinks(true);
        l->setTextInteractionFlags(Qt::TextBrowserInteraction);
        l->setFont(PanelKit::font(13));
        return l;
    };
    // Sets both text roles, so the colour holds whichever of them the label draws with.
    auto colour = [dark](QLabel* l, const DynamicColor& c) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c.resolve(dark));
        p.setColor(QPalette::Text, c.resolve(dark));
        l->setPalette(p);
    };
    for (const Row& row : rows(text)) {
        switch (row.kind) {
            case Kind::title: {
                QLabel* l = PanelKit::label(row.text, 22, QFont::Bold, Palette::ink(), dark);
                l->setWordWrap(true);
                column->addWidget(l);
                break;
            }
            case Kind::heading: {
                column->addSpacing(8);
                QLabel* l = PanelKit::label(row.text, 15, QFont::DemiBold, Palette::ink(), dark);
                l->setWordWrap(true);
                column->addWidget(l);
                break;
            }
            case Kind::bullet: {
                // The dot keeps its natural width and the text takes the rest; aligned to the top,
                // the dot stays beside the first line when the text wraps.
                auto* line = new QHBoxLayout;
                line->setSpacing(6);
                QLabel* dot = PanelKit::label("•", 13, QFont::Normal, Palette::accent(), dark);
                line->addWidget(dot, 0, Qt::AlignTop);
                QLabel* l = rich(row.text);
                colour(l, Palette::ink());
                line->addWidget(l, 1, Qt::AlignTop);
                column->addLayout(line);
                break;
            }
            case Kind::paragraph: {
                QLabel* l = rich(row.text);
                colour(l, Palette::muted());
                column->addWidget(l);
                break;
            }
        }
    }
    // Takes up the spare height of a short text, so the rows stay together at the top.
    column->addStretch(1);
    scroll->setWidget(content);
}

void MarkdownPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PanelBackground::paint(p, QRectF(rect()), dark_);
}
