/*
 * Exercises a one-line text panel through a callback that records each text and answers whether it
 * was taken. The answer decides what happens next: true closes the panel, false keeps it open with
 * its line for another try. The current panel and the theme override are shared state, so each
 * test leaves no panel open and the theme test puts the override back.
 */
#include "moments/PanelFrame.h"
#include "moments/QuickNotePanel.h"
#include "stage/PanelTheme.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Calls {
    QStringList texts;
    bool accept = true;
    // The lambda keeps a pointer to this object, so a Calls must outlive the panel using it.
    // accept is read at each send, so a test may change it after show().
    QuickNotePanel::OnSend callback() {
        return [this](const QString& text) {
            texts << text;
            return accept;
        };
    }
};

// Needs an open panel, since it writes straight into the current field.
void type(const QString& text) {
    QuickNotePanel::field()->setText(text);
}

}  // namespace

TEST(QuickNotePanel, HandsOverTheTextAsTypedAndClosesWhenItIsTaken) {
    Calls calls;
    struct Row {
        const char* name;
        QString typed;
        bool byReturn;
    } rows[] = {
        {"empty, by the button", "", false},
        {"spaces kept, by Return", "  Kapıyı aç  ", true},
    };
    for (const Row& r : rows) {
        calls.texts.clear();
        QuickNotePanel::show("✊ Cama vur", "Not ekle", "Vur", calls.callback());
        PanelFrame* panel = QuickNotePanel::current();
        ASSERT_NE(panel, nullptr) << r.name;
        EXPECT_EQ(panel->windowTitle(), "✊ Cama vur");
        EXPECT_EQ(QuickNotePanel::field()->placeholderText(), "Not ekle");
        type(r.typed);
        if (r.byReturn) {
            QTest::keyClick(QuickNotePanel::field(), Qt::Key_Return);
        } else {
            QuickNotePanel::submit();
        }
        // Comparing with a one-element list proves a single hand-over, with spaces untouched and
        // even an empty text passed on.
        EXPECT_EQ(calls.texts, QStringList{r.typed}) << r.name;
        EXPECT_EQ(QuickNotePanel::current(), nullptr) << r.name;
    }
}

TEST(QuickNotePanel, ARefusedSendKeepsThePanelAndTheTypedLine) {
    Calls calls;
    calls.accept = false;
    QuickNotePanel::show("✊ Cama vur", "Not ekle", "Vur", calls.callback());
    PanelFrame* panel = QuickNotePanel::current();
    type("geldim");
    QuickNotePanel::submit();
    EXPECT_EQ(QuickNotePanel::current(), panel);
    EXPECT_EQ(QuickNotePanel::field()->text(), "geldim");

    calls.accept = true;  // the cool-down has passed
    QuickNotePanel::submit();
    // Both tries reach the callback with the same text; a refusal does not use up the line.
    EXPECT_EQ(calls.texts, (QStringList{"geldim", "geldim"}));
    EXPECT_EQ(QuickNotePanel::current(), nullptr);
}

TEST(QuickNotePanel, ClosingOrReplacingThePanelNeverSends) {
    Calls first, second;
    QuickNotePanel::show("a", "", "Vur", first.callback());
    type("unsent");
    // Showing a second panel drops the first one and its unsent text, without calling the first
    // callback.
    QuickNotePanel::show("b", "", "Vur", second.callback());
    EXPECT_EQ(QuickNotePanel::current()->windowTitle(), "b");
    EXPECT_TRUE(QuickNotePanel::field()->text().isEmpty());

    QuickNotePanel::current()->close();  // the title bar's close button
    EXPECT_EQ(QuickNotePanel::current(), nullptr);
    // Runs the pending deletions, so the checks below also cover a send made while a panel is
    // destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.texts.isEmpty());
    EXPECT_TRUE(second.texts.isEmpty());
}

TEST(QuickNotePanel, OpensLightAndFollowsAThemeChosenWhileItIsOpen) {
    // Set before the panel opens, yet the panel starts light: it takes on the override only when
    // apply() runs.
    PanelThemes::override() = PanelTheme::dark;
    QuickNotePanel::show("a", "", "Vur", [](const QString&) { return true; });
    PanelFrame* panel = QuickNotePanel::current();
    EXPECT_FALSE(panel->dark());
    PanelThemes::apply();
    EXPECT_TRUE(panel->dark());
    EXPECT_EQ(panel->palette().color(QPalette::Base), QColor(30, 22, 38));
    PanelThemes::override() = std::nullopt;
    PanelThemes::apply();
    EXPECT_FALSE(panel->dark());
    panel->close();
}
