/*
 * Tests the busy signals behind the shield, first through in-memory fakes, then through the Linux
 * classes against real processes, a private sound server, a profile file and an X session. The
 * sources installed with use() are shared by the whole process, so each test that installs one
 * puts nullptr back before it ends, or later tests would read it. Where another process has to
 * catch up, the tests poll with eventually(). Where the state is already settled, they expect the
 * answer at once.
 */
#include "app/Shield.h"
#include "platform/Camera.h"
#include "platform/FrontWindow.h"
#include "platform/IdleTime.h"
#include "platform/LinuxCamera.h"
#include "platform/LinuxFrontWindow.h"
#include "platform/LinuxIdleTime.h"
#include "platform/LinuxPowerProfile.h"
#include "platform/Microphone.h"
#include "platform/Settings.h"
#include "platform/sound/LinuxMicrophone.h"
#include "support/XSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Polls a condition of the outside world (another process, the X server)
// until it holds or the time is up.
bool eventually(const std::function<bool()>& condition, int ms = 5000) {
    // The limit is soft: a condition that is running is not cut short, and the last call after the
    // deadline still counts a change that came during the final sleep.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition()) return true;
        QThread::msleep(50);
    }
    return condition();
}

// A process that keeps `path` open as descriptor 3 until it is stopped.
class Holder {
  public:
    explicit Holder(const QString& path) {
        // The path goes in as $1 rather than inside the script, so the shell does not parse blanks
        // or quotes in it. The second exec turns the shell into sleep, which inherits descriptor
        // 3, so kill() hits the very process that holds the file.
        process_.start("sh", {"-c", "exec 3<\"$1\"; exec sleep 60", "sh", path});
        // This only says that sh has started, not that it has opened the file yet, so users of
        // Holder poll for the effect.
        process_.waitForStarted();
    }
    ~Holder() { stop(); }
    void stop() {
        // A test may call stop() itself, and the destructor then calls it again; the second call
        // ends here.
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        // Once the process has ended, the kernel has closed its descriptors. Callers rely on this
        // and expect "not in use" right after stop(), without polling.
        process_.waitForFinished();
    }

  private:
    QProcess process_;
};

int run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    // -1 lies outside the exit codes of a normal end, so a program ended by a signal fails a
    // comparison with 0.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

TEST(Shield, AnyBusySignalMakesItActiveAndIsAskedAgainOnEveryRead) {
    auto camera = std::make_shared<FakeCamera>();
    auto microphone = std::make_shared<FakeMicrophone>();
    auto window = std::make_shared<FakeFrontWindow>();
    Camera::use(camera);
    Microphone::use(microphone);
    FrontWindow::use(window);

    struct Row {
        const char* name;
        bool simulated, camera, microphone, fullScreen, active;
    };
    // The last row repeats the first after every signal has been on once, which shows that nothing
    // is latched. It also leaves the simulated flag false for the tests that follow.
    const Row rows[] = {
        {"nothing", false, false, false, false, false},
        {"a simulated meeting", true, false, false, false, true},
        {"the camera", false, true, false, false, true},
        {"the microphone", false, false, true, false, true},
        {"a full-screen window", false, false, false, true, true},
        {"nothing again", false, false, false, false, false},
    };
    for (const Row& row : rows) {
        Shield::simulated() = row.simulated;
        camera->running = row.camera;
        microphone->running = row.microphone;
        window->fullScreen = row.fullScreen;
        EXPECT_EQ(Shield::isActive(), row.active) << row.name;
        // The single signals are checked beside the sum, so one reported in place of another is
        // caught. In the simulated row the shield is active while all three of these are false.
        EXPECT_EQ(Shield::cameraInUse(), row.camera) << row.name;
        EXPECT_EQ(Shield::microphoneInUse(), row.microphone) << row.name;
        EXPECT_EQ(Shield::frontWindowIsFullScreen(), row.fullScreen) << row.name;
    }

    // Always-sealed is a setting of its own, not a busy signal.
    Shield::setAlwaysSeal(true);
    EXPECT_TRUE(Settings::boolean("alwaysSeal"));
    EXPECT_TRUE(Shield::alwaysSeal());
    EXPECT_FALSE(Shield::isActive());
    // The setting is stored in Settings, which outlives this test, so it is switched back.
    Shield::setAlwaysSeal(false);

    Camera::use(nullptr);
    Microphone::use(nullptr);
    FrontWindow::use(nullptr);
}

TEST(Shield, AProcessHoldingAVideoDeviceOpenIsACameraInUse) {
    QTemporaryDir dev;
    const QString video = dev.filePath("video0"), audio = dev.filePath("audio0");
    for (const QString& path : {video, audio}) {
        // The file object closes at the end of each round. Left open, it would make this test
        // process itself a holder of the device.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The second argument is a path prefix: "video" in this folder covers video0 but not audio0.
    // Both files exist by now, so the next line shows that existing is not enough; somebody must
    // hold one open.
    LinuxCamera camera("/proc", dev.filePath("video"));
    EXPECT_FALSE(camera.inUse());

    {
        Holder other(audio);  // some other device is no camera
        // A second camera that looks for the audio path proves that the holder really has its file
        // open. Without this wait the check after it could pass just because the shell was not
        // that far yet.
        ASSERT_TRUE(eventually([&] { return LinuxCamera("/proc", audio).inUse(); }));
        EXPECT_FALSE(camera.inUse());
    }

    Holder holder(video);
    EXPECT_TRUE(eventually([&] { return camera.inUse(); }));
    Camera::use(std::make_shared<LinuxCamera>("/proc", dev.filePath("video")));
    EXPECT_TRUE(Shield::cameraInUse());
    EXPECT_TRUE(Shield::isActive());

    holder.stop();
    EXPECT_FALSE(camera.inUse());
    EXPECT_FALSE(Shield::cameraInUse());
    Camera::use(nullptr);

    // A proc folder that cannot be read answers "not busy".
    EXPECT_FALSE(LinuxCamera(dev.filePath("no-proc")).inUse());
}

TEST(Shield, ARecordingStreamOnTheDefaultSourceIsAMicrophoneInUse) {
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) {
        GTEST_SKIP() << "pulseaudio is not installed";
    }
    QTemporaryDir dir;
    const QString socket = dir.filePath("native");
    const QByteArray server = "unix:" + socket.toUtf8();
    EXPECT_FALSE(LinuxMicrophone(server).inUse());  // no server: not busy

    // A server of our own: a null sink and a microphone made from its monitor.
    QProcess pulse;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_RUNTIME_DIR", dir.path());
    pulse.setProcessEnvironment(env);
    // With -n the server loads no default script, only the modules named here. It stays in the
    // foreground so that kill() reaches it, and the idle time of -1 keeps it running between
    // clients.
    pulse.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                               "--use-pid-file=no", "-L",
                               "module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                               "-L", "module-null-sink sink_name=speaker", "-L",
                               "module-remap-source source_name=mic master=speaker.monitor"});
    ASSERT_TRUE(pulse.waitForStarted());
    const QString pactlServer = "--server=" + QString::fromUtf8(server);
    // The process runs before its socket answers, so pactl is tried until it gets through.
    ASSERT_TRUE(eventually([&] { return run("pactl", {pactlServer, "info"}) == 0; }));
    ASSERT_EQ(run("pactl", {pactlServer, "set-default-source", "mic"}), 0);

    LinuxMicrophone microphone(server);
    EXPECT_FALSE(microphone.inUse());  // only the remap reads, and from the monitor

    QProcess recorder;
    recorder.setProcessEnvironment(env);
    recorder.start("parecord", {pactlServer, "-d", "speaker.monitor", "/dev/null"});
    ASSERT_TRUE(recorder.waitForStarted());
    // The absence of a signal cannot be polled for. The recorder gets half a second to connect, or
    // "not in use" would say nothing about its stream.
    QThread::msleep(500);
    EXPECT_FALSE(microphone.inUse());  // recording some other source is no call
    recorder.kill();
    recorder.waitForFinished();

    recorder.start("parecord", {pactlServer, "-d", "mic", "/dev/null"});
    ASSERT_TRUE(recorder.waitForStarted());
    EXPECT_TRUE(eventually([&] { return microphone.inUse(); }));
    recorder.kill();
    // The same QProcess is started more than once here, and start() does nothing while the
    // previous run is still going.
    recorder.waitForFinished();
    EXPECT_TRUE(eventually([&] { return !microphone.inUse(); }));

    pulse.kill();
    pulse.waitForFinished();
}

TEST(Shield, LowPowerModeIsThePlatformProfile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("platform_profile");
    // One object serves all the steps, made before the file exists, so the answer has to follow
    // the file as it changes.
    LinuxPowerProfile profile(path);
    EXPECT_FALSE(profile.lowPowerMode());  // a machine without a profile
    for (auto [text, low] : {std::pair{"low-power\n", true}, std::pair{"balanced\n", false},
                             std::pair{"performance\n", false}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        // QFile buffers writes; closing puts the text on disk before the profile is read.
        f.close();
        EXPECT_EQ(profile.lowPowerMode(), low) << text;
    }
}

// The X11 checks run inside a throw-away X session (scripts/xsession): the
// outer test starts this same binary there with the inner test selected.
TEST(ShieldOnX11, FullScreenFollowsTheWindowManagerAndIdleTimeTheServer) {
    if (!XSession::inside("ZINVO_INSIDE_XSESSION")) {
        XSession::expectPassesInside("ZINVO_INSIDE_XSESSION", "ShieldOnX11.*");
        // Without this return the outer run would go on to move windows and the pointer on the
        // display it was started from.
        return;
    }

    LinuxFrontWindow front;
    EXPECT_FALSE(front.isFullScreen());
    // A watched one learns of changes from the window manager's property
    // events and answers from them; its answers move only as events arrive.
    LinuxFrontWindow watched;
    int changes = 0;
    ASSERT_TRUE(watched.watch([&] { ++changes; }));
    // Nothing else runs the event loop in this test, so each poll has to deliver the pending X
    // events itself before it asks the watched object.
    auto watchedIs = [&](bool on) {
        return eventually([&] {
            QCoreApplication::processEvents();
            return watched.isFullScreen() == on;
        });
    };

    // Another application's window, made the active one.
    QProcess probe;
    probe.start("xmessage", {"-name", "zinvo-probe", "-title", "zinvo-probe", "probe"});
    ASSERT_TRUE(probe.waitForStarted());
    // wmctrl fails until the window manager lists the window, so the retry is also the wait for it
    // to appear.
    ASSERT_TRUE(eventually([] { return run("wmctrl", {"-a", "zinvo-probe"}) == 0; }));
    EXPECT_FALSE(front.isFullScreen());

    ASSERT_EQ(run("wmctrl", {"-r", "zinvo-probe", "-b", "add,fullscreen"}), 0);
    EXPECT_TRUE(eventually([&] { return front.isFullScreen(); }));
    EXPECT_TRUE(watchedIs(true));
    // Just one call: the probe becoming the active window did not count, because the answer stayed
    // false then.
    EXPECT_EQ(changes, 1);
    FrontWindow::use(std::make_shared<LinuxFrontWindow>());
    EXPECT_TRUE(eventually([] { return Shield::isActive(); }));

    ASSERT_EQ(run("wmctrl", {"-r", "zinvo-probe", "-b", "remove,fullscreen"}), 0);
    EXPECT_TRUE(eventually([&] { return !front.isFullScreen(); }));
    EXPECT_TRUE(watchedIs(false));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(Shield::frontWindowIsFullScreen());
    FrontWindow::use(nullptr);

    // The server counts the time since the last input; a pointer move resets it.
    LinuxIdleTime idle;
    // The result is an optional, so it is checked before the lines below dereference it.
    ASSERT_TRUE(idle.seconds());
    QThread::msleep(1200);
    EXPECT_GE(*idle.seconds(), 1.0);
    ASSERT_EQ(run("xdotool", {"mousemove", "10", "10"}), 0);
    // Two different places: if the pointer already stood at the first, that call would move
    // nothing, but the second then does.
    ASSERT_EQ(run("xdotool", {"mousemove", "200", "120"}), 0);
    EXPECT_LT(*idle.seconds(), 1.0);

    probe.kill();
    probe.waitForFinished();
}
