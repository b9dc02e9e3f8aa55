#include "app/AppDelegate.h"
#include "moments/HotKeys.h"
#include "notes/Outbox.h"
#include "support/TestEnv.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

constexpr const char* kInside = "ZINVO_HOTKEY_SESSION";

bool runs(const QString& program, const QStringList& args) {
    return QProcess::execute(program, args) == 0;
}

// Spins the event loop until `done` holds or `seconds` pass.
bool within(double seconds, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

}  // namespace

// The real grab needs a real X server: the test runs itself again inside
// scripts/xsession and checks what that run reports.
TEST(HotKeysX11, ControlAltCSendsTheClipboardWhateverTheLockKeys) {
    if (!qEnvironmentVariableIsSet(kInside)) {
        QProcess session;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kInside, "1");
        session.setProcessEnvironment(env);
        session.setProcessChannelMode(QProcess::MergedChannels);
        session.start(
            TestEnv::sourceDir() + "/scripts/xsession",
            {QCoreApplication::applicationFilePath(),
             "--gtest_filter=HotKeysX11.ControlAltCSendsTheClipboardWhateverTheLockKeys"});
        ASSERT_TRUE(session.waitForFinished(90000));
        const QString out = QString::fromUtf8(session.readAll());
        EXPECT_EQ(session.exitCode(), 0) << qPrintable(out);
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << qPrintable(out);
        return;
    }

    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    AppDelegate delegate({"zinvo"});
    delegate.setupHotKeys();
    ASSERT_EQ(HotKeys::shared().bindings().size(), 2) << "C and L; P only in developer mode";

    struct Row {
        const char* name;
        QStringList keys;  // xdotool key arguments
    } rows[] = {
        {"plain", {"ctrl+alt+c"}},
        {"with Caps Lock on", {"Caps_Lock", "ctrl+alt+c", "Caps_Lock"}},
        {"with Num Lock on", {"Num_Lock", "ctrl+alt+c", "Num_Lock"}},
    };
    int sent = 0;
    for (const Row& r : rows) {
        const QString text = QString("Panodaki yazı %1").arg(++sent);
        QGuiApplication::clipboard()->setText(text);
        ASSERT_TRUE(runs("xdotool", QStringList{"key"} + r.keys)) << r.name;
        EXPECT_TRUE(within(5, [&] {
            const auto& items = Outbox::shared().items();
            return !items.isEmpty() && items.first().kind == OutItem::Kind::clip &&
                   items.first().text == text;
        })) << r.name;
    }
    // Another combination reaches nobody.
    const int before = int(Outbox::shared().items().size());
    ASSERT_TRUE(runs("xdotool", {"key", "ctrl+shift+c"}));
    within(0.5, [] { return false; });
    EXPECT_EQ(int(Outbox::shared().items().size()), before);
}
