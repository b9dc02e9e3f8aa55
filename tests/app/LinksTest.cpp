#include "app/AppDelegate.h"
#include "app/Links.h"
#include "platform/SingleInstance.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QString read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(Links, OnlyAnInvitationOpensThePairingWindowWithTheWholeLink) {
    QStringList opened;
    Links::pairingWindow() = [&](const QString& prefill) { opened << prefill; };
    AppDelegate delegate({"zinvo"});
    delegate.openLinks({
        "vendrix://join/ABC123",            // opens
        "vendrix://other/ABC123",           // another host
        "vendrix:join/ABC123",              // no host
        "vendrix:///join/ABC123",           // empty host
        "https://join/ABC123",              // a web link
        "vendrix://join",                   // opens: the pairing window finds no code in it
        "vendrix://join/XY7Q2K?from=mail",  // opens, query and all
    });
    Links::pairingWindow() = nullptr;
    EXPECT_EQ(opened, (QStringList{"vendrix://join/ABC123", "vendrix://join",
                                   "vendrix://join/XY7Q2K?from=mail"}));

    EXPECT_EQ(Links::fromArguments(
                  {"zinvo", "--dev", "vendrix://join/A", "https://x", "VENDRIX://join/B"}),
              (QStringList{"vendrix://join/A", "VENDRIX://join/B"}));
}

TEST(Links, RegisteringTheHandlerKeepsOtherDefaultsAndWritesOnce) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QFile list(config + "/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(
        "[Added Associations]\ntext/plain=editor.desktop;\n\n"
        "[Default "
        "Applications]\nx-scheme-handler/vendrix=old.desktop\ntext/html=browser.desktop\n");
    list.close();

    Links::registerHandler("/opt/Zinvo App/zinvo");
    const QString entry = read(data + "/applications/zinvo.desktop");
    EXPECT_TRUE(entry.contains("MimeType=x-scheme-handler/vendrix;"));
    EXPECT_TRUE(entry.contains("Exec=\"/opt/Zinvo App/zinvo\" %u")) << qPrintable(entry);
    const QString written = read(config + "/mimeapps.list");
    EXPECT_EQ(written,
              "[Added Associations]\ntext/plain=editor.desktop;\n\n"
              "[Default Applications]\nx-scheme-handler/vendrix=zinvo.desktop\n"
              "text/html=browser.desktop\n");

    const QDateTime stamp = QFileInfo(config + "/mimeapps.list").lastModified();
    QThread::msleep(20);
    Links::registerHandler("/opt/Zinvo App/zinvo");
    EXPECT_EQ(QFileInfo(config + "/mimeapps.list").lastModified(), stamp) << "nothing changed";
}

TEST(SingleInstance, ALaterLaunchHandsItsLinksToTheRunningOne) {
    // The running program listens on its own thread, as it would in its own process.
    QThread thread;
    QObject context;
    context.moveToThread(&thread);
    thread.start();
    SingleInstance* running = nullptr;
    QStringList got;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            running = new SingleInstance("profile A");
            running->listen();
            QObject::connect(
                running, &SingleInstance::received, running, [&](const QStringList& m) { got = m; },
                Qt::DirectConnection);
        },
        Qt::BlockingQueuedConnection);

    SingleInstance later("profile A");
    EXPECT_TRUE(later.handOver({"vendrix://join/ABC123", "şu an"}));
    EXPECT_EQ(got, (QStringList{"vendrix://join/ABC123", "şu an"}));
    SingleInstance other("profile B");
    EXPECT_FALSE(other.handOver({"show"}, 300)) << "another profile's program is not this one";

    QMetaObject::invokeMethod(
        &context, [&] { delete running; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    EXPECT_TRUE(later.listen()) << "a socket left behind is taken over";
}
