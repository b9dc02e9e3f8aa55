/*
 * Checks the privacy policy window and the small Markdown renderer that shows its text. A language
 * code selects a resource, rows() splits its text into typed lines, and inlineHtml() turns the
 * markup within a line into HTML. These steps are tested apart from each other, followed by the
 * laid-out page and the window's lifetime.
 */
#include "app/MarkdownPage.h"
#include "app/PrivacyPanel.h"

#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

using Kind = MarkdownPage::Kind;
using Row = MarkdownPage::Row;

// Only "tr" selects the Turkish file here; "de" and "zh-Hant" show the fallback to English.
// Checking the first words of the text as well proves that the resource can be loaded and is the
// right one.
TEST(PrivacyPanel, TurkishReadsGizlilikEveryOtherLanguageTheEnglishPolicy) {
    struct Case {
        const char* code;
        const char* resource;
        const char* title;
    } cases[] = {{"tr", ":/Legal/gizlilik.md", "# Gizlilik politikası"},
                 {"en", ":/Legal/privacy_en.md", "# Privacy policy"},
                 {"de", ":/Legal/privacy_en.md", "# Privacy policy"},
                 {"zh-Hant", ":/Legal/privacy_en.md", "# Privacy policy"}};
    for (const Case& c : cases) {
        EXPECT_EQ(PrivacyPanel::resource(c.code), c.resource) << c.code;
        EXPECT_TRUE(PrivacyPanel::text(c.code).startsWith(c.title)) << c.code;
    }
    // Both policies are written in the subset the page shows.
    for (const char* code : {"tr", "en"}) {
        const auto rows = MarkdownPage::rows(PrivacyPanel::text(code));
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [](const Row& r) { return r.kind == Kind::title; }),
                  1)
            << code;
        // A lower bound, so a policy may gain sections without breaking the test, whereas the
        // title must stay unique.
        EXPECT_GE(std::count_if(rows.begin(), rows.end(),
                                [](const Row& r) { return r.kind == Kind::heading; }),
                  5)
            << code;
    }
}

// A marker counts only with a space after it, so "#Boşluksuz" and "-bitişik" stay paragraphs with
// their sign kept.
TEST(MarkdownPage, LinesBecomeTitlesHeadingsBulletsAndParagraphs) {
    const QString text =
        "# Başlık\n"
        "## Bölüm **kalın değil**\n"
        "#Boşluksuz başlık değil\n"
        "- madde **kalın**\n"
        "-bitişik madde değil\n"
        "\n"
        "   \t\n"
        "Paragraf\r\n"
        "1. numara paragraf";
    // Nine lines give seven rows, because the empty line and the one of spaces and a tab are
    // dropped. Inline marks stay raw for inlineHtml(), the carriage return survives the split at
    // line feeds, and numbered lists are plain paragraphs.
    EXPECT_EQ(MarkdownPage::rows(text), (QList<Row>{{Kind::title, "Başlık"},
                                                    {Kind::heading, "Bölüm **kalın değil**"},
                                                    {Kind::paragraph, "#Boşluksuz başlık değil"},
                                                    {Kind::bullet, "madde **kalın**"},
                                                    {Kind::paragraph, "-bitişik madde değil"},
                                                    {Kind::paragraph, "Paragraf\r"},
                                                    {Kind::paragraph, "1. numara paragraf"}}));
}

// Text is escaped, and a link whose scheme is refused shrinks to its label. The javascript row
// also shows that a bracket pair inside the target belongs to it: no stray ")" is left behind.
// Marks inside a word, between spaces or without a partner stay as typed.
TEST(MarkdownPage, InlineStylesAndOnlyWebLinksAreRendered) {
    struct Case {
        const char* line;
        const char* html;
    } cases[] = {
        {"**kalın** ve *eğik*", "<b>kalın</b> ve <i>eğik</i>"},
        {"__kalın__ ve _eğik_", "<b>kalın</b> ve <i>eğik</i>"},
        {"**iç *içe* kalın**", "<b>iç <i>içe</i> kalın</b>"},
        {"`kod <b>`", "<code>kod &lt;b&gt;</code>"},
        {"[site](https://zinvo.example/gizlilik)",
         "<a href=\"https://zinvo.example/gizlilik\">site</a>"},
        {"[yaz](mailto:a@zinvo.example)", "<a href=\"mailto:a@zinvo.example\">yaz</a>"},
        {"[tıkla](javascript:alert(1))", "tıkla"},
        {"[dosya](file:///etc/passwd)", "dosya"},
        {"<script>x</script> & \"", "&lt;script&gt;x&lt;/script&gt; &amp; &quot;"},
        {"snake_case_name", "snake_case_name"},
        {"2 * 3 * 4", "2 * 3 * 4"},
        {"**yarım", "**yarım"},
        {"\\*yıldız\\*", "*yıldız*"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkdownPage::inlineHtml(QString::fromUtf8(c.line)), QString::fromUtf8(c.html))
            << c.line;
    }
}

TEST(MarkdownPage, BlankLinesTakeNoSpace) {
    MarkdownPage spaced("Bir\n\n   \n\nİki", false), tight("Bir\nİki", false);
    // Both pages get the same width, since wrapping would otherwise change their heights.
    for (MarkdownPage* page : {&spaced, &tight}) {
        page->resize(520, 600);
        page->show();
    }
    // Measures the scrolled content, because the pages themselves are both resized to 600 high and
    // would compare equal regardless.
    auto contentHeight = [](MarkdownPage& page) {
        return page.findChild<QScrollArea*>()->widget()->sizeHint().height();
    };
    EXPECT_EQ(contentHeight(spaced), contentHeight(tight));
    EXPECT_EQ(spaced.findChildren<QLabel*>().size(), 2);
}

// Showing again must reuse the open window, and closing it must clear current(), so that no caller
// keeps finding a closed panel.
TEST(PrivacyPanel, OpeningTwiceBringsTheSameWindowForward) {
    PrivacyPanel::show();
    QWidget* first = PrivacyPanel::current();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(520, 600));
    EXPECT_EQ(first->windowTitle(), "Gizlilik politikası");
    PrivacyPanel::show();
    EXPECT_EQ(PrivacyPanel::current(), first);
    PrivacyPanel::close();
    EXPECT_FALSE(PrivacyPanel::current());
}
