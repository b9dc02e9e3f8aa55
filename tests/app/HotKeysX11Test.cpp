/*
 * Checks that Ctrl+Alt+C, pressed by xdotool, puts the clipboard's text into the outbox, also
 * while Caps Lock or Num Lock is on. The outer run only starts the same test inside an X session
 * and judges its result; the inner run presses the keys. Since a key press reaches the program
 * through the X server some time later, the test waits up to five seconds for each item.
 */
#include "app/AppDelegate.h"
#include "cloud/CoupleCloud.h"
#include "moments/HotKeys.h"
#include "notes/Outbox.h"
#include "platform/Settings.h"
#include "support/XSession.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Given to both inside() and expectPassesInside(), so that the inner run knows itself and does not
// start yet another.
constexpr const char* kInside = "ZINVO_HOTKEY_SESSION";

bool runs(const QString& program, const QStringList& args) {
    // execute waits for the program to end, and gives a negative number when it cannot be started,
    // so 0 means that it ran and succeeded.
    return QProcess::execute(program, args) == 0;
}

}  // namespace

using XSession::within;

// The real grab needs a real X server: the test runs itself again inside
// scripts/xsession and checks what that run reports.
TEST(HotKeysX11, ControlAltCSendsTheClipboardWhateverTheLockKeys) {
    if (!XSession::inside(kInside)) {
        XSession::expectPassesInside(kInside,
                                     "HotKeysX11.ControlAltCSendsTheClipboardWhateverTheLockKeys");
        return;
    }

    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    AppDelegate delegate({"zinvo"});
    delegate.shell().setupHotKeys();
    // The clipboard goes only to a partner: a pair is known.
    const QString pairedKnown = CloudProfile::current().key(CoupleCloud::kPairedKnownKey);
    Settings::set(pairedKnown, true);
    ASSERT_EQ(HotKeys::shared().bindings().size(), 2) << "C and L; P only in developer mode";

    struct Row {
        const char* name;
        // The lock key is pressed a second time after the combination, so the lock is off again
        // for the next row.
        QStringList keys;  // xdotool key arguments
    } rows[] = {
        {"plain", {"ctrl+alt+c"}},
        {"with Caps Lock on", {"Caps_Lock", "ctrl+alt+c", "Caps_Lock"}},
        {"with Num Lock on", {"Num_Lock", "ctrl+alt+c", "Num_Lock"}},
    };
    int sent = 0;
    for (const Row& r : rows) {
        // Each row has a text of its own, so the item of the row before cannot pass for the new
        // one.
        const QString text = QString("Panodaki yazı %1").arg(++sent);
        QGuiApplication::clipboard()->setText(text);
        ASSERT_TRUE(runs("xdotool", QStringList{"key"} + r.keys)) << r.name;
        EXPECT_TRUE(within(5, [&] {
            const auto& items = Outbox::shared().items();
            return !items.isEmpty() && items.first().kind == EventKind::clip &&
                   items.first().text == text;
        })) << r.name;
    }
    // Another combination reaches nobody.
    const int before = int(Outbox::shared().items().size());
    ASSERT_TRUE(runs("xdotool", {"key", "ctrl+shift+c"}));
    // This condition never holds; the call only gives a wrongly grabbed key half a second to send
    // something.
    within(0.5, [] { return false; });
    EXPECT_EQ(int(Outbox::shared().items().size()), before);
    Settings::remove(pairedKnown);
}
