#include "platform/AudioDuration.h"
#include "platform/sound/QtAudioPlayer.h"
#include "platform/sound/QtAudioRecorder.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

// Records for real from a PulseAudio server of the test's own, whose default
// input is a virtual microphone fed with a 440 Hz tone, or one that never
// delivers. Qt Multimedia lists the audio devices once per process, so the
// recording runs in a child process of this executable started with the
// server in its environment.
namespace {

constexpr double kTone = 440;
constexpr const char* kChildVariable = "ZINVO_RECORDING_CHILD";

void processEventsFor(double seconds) {
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool waitUntil(const std::function<bool()>& condition, double seconds) {
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!deadline.hasExpired()) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return condition();
}

// 16-bit mono PCM WAV of a sine tone.
QByteArray toneWav(double frequency, double seconds, int rate = 44100) {
    QByteArray pcm;
    QDataStream out(&pcm, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const int n = int(seconds * rate);
    for (int i = 0; i < n; ++i)
        out << qint16(std::lround(12000 * std::sin(2 * std::numbers::pi * frequency * i / rate)));
    QByteArray wav;
    QDataStream w(&wav, QIODevice::WriteOnly);
    w.setByteOrder(QDataStream::LittleEndian);
    w.writeRawData("RIFF", 4);
    w << quint32(36 + pcm.size());
    w.writeRawData("WAVEfmt ", 8);
    w << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
      << quint16(16);
    w.writeRawData("data", 4);
    w << quint32(pcm.size());
    return wav + pcm;
}

// The decoded first channel of an audio file, and its sample rate.
std::pair<std::vector<float>, int> decode(const QString& path) {
    QAudioDecoder decoder;
    std::vector<float> samples;
    int rate = 0;
    bool done = false;
    QObject::connect(&decoder, &QAudioDecoder::bufferReady, [&] {
        const QAudioBuffer buffer = decoder.read();
        const QAudioFormat f = buffer.format();
        rate = f.sampleRate();
        const int channels = f.channelCount();
        for (qsizetype i = 0; i < buffer.frameCount(); ++i) {
            const qsizetype at = i * channels;
            switch (f.sampleFormat()) {
                case QAudioFormat::Int16:
                    samples.push_back(buffer.constData<qint16>()[at] / 32768.0f);
                    break;
                case QAudioFormat::Int32:
                    samples.push_back(buffer.constData<qint32>()[at] / 2147483648.0f);
                    break;
                case QAudioFormat::Float:
                    samples.push_back(buffer.constData<float>()[at]);
                    break;
                default:
                    break;
            }
        }
    });
    QObject::connect(&decoder, &QAudioDecoder::finished, [&] { done = true; });
    QObject::connect(&decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error),
                     [&](QAudioDecoder::Error) { done = true; });
    decoder.setSource(QUrl::fromLocalFile(path));
    decoder.start();
    waitUntil([&] { return done; }, 20);
    return {samples, rate};
}

// The power of one frequency in a stretch of samples (Goertzel).
double powerAt(const std::vector<float>& x, size_t from, size_t count, double frequency, int rate) {
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + count && i < x.size(); ++i) {
        const double s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// A PulseAudio server of the test's own in `dir`, with `modules` loaded and
// `source` as its default input; gone with the object.
class VirtualPulse {
  public:
    VirtualPulse(const QTemporaryDir& dir, const QStringList& modules, const QString& source)
        : socket_(dir.filePath("native")) {
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("HOME", dir.path());
        env_.insert("XDG_RUNTIME_DIR", dir.path());
        env_.insert("PULSE_SERVER", server());
        QStringList args = {"-n",
                            "--daemonize=no",
                            "--exit-idle-time=-1",
                            "--disallow-exit",
                            "--use-pid-file=no",
                            "-L",
                            "module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
        for (const QString& module : modules) args << "-L" << module;
        pulse_.setProcessEnvironment(env_);
        pulse_.start("pulseaudio", args);
        if (!pulse_.waitForStarted()) return;
        QDeadlineTimer up(5000);
        while (!pactl({"info"}) && !up.hasExpired()) QThread::msleep(50);
        ready_ = pactl({"set-default-source", source});
    }
    ~VirtualPulse() {
        pulse_.kill();
        pulse_.waitForFinished();
    }

    bool ready() const { return ready_; }
    QString server() const { return "unix:" + socket_; }
    const QProcessEnvironment& environment() const { return env_; }

  private:
    bool pactl(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start("pactl", args);
        p.waitForFinished(5000);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString socket_;
    QProcessEnvironment env_;
    QProcess pulse_;
    bool ready_ = false;
};

// Whether the programs the server needs are installed; the test is skipped otherwise.
std::optional<QString> missingAudioProgram() {
    for (const char* program : {"pulseaudio", "pactl", "paplay"}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) return QString(program);
    }
    return std::nullopt;
}

// Runs the current test again in a child of this executable on `pulse`,
// handing it `folder`; expects it to pass.
void runChild(const VirtualPulse& pulse, const QString& folder) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString test = QString("%1.%2").arg(info->test_suite_name(), info->name());
    QProcess child;
    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    childEnv.insert("PULSE_SERVER", pulse.server());
    childEnv.insert(kChildVariable, folder);
    child.setProcessEnvironment(childEnv);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
    ASSERT_TRUE(child.waitForFinished(80000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The child: one take stopped after 3 s of audio, one left to the limit.
void recordInChild(const QString& folder) {
    QtAudioRecorder recorder;
    ASSERT_TRUE(recorder.inputAvailable());

    const QString shortTake = folder + "/short.m4a";
    ASSERT_TRUE(recorder.start(shortTake, 30));
    // It says so as soon as audio arrives, not later.
    ASSERT_TRUE(waitUntil([&] { return recorder.flowing(); }, 15));
    EXPECT_LT(recorder.currentTime(), 0.3);
    ASSERT_TRUE(waitUntil([&] { return recorder.currentTime() >= 3.0; }, 15));
    const double elapsed = recorder.currentTime();
    recorder.stop();
    ASSERT_TRUE(waitUntil([&] { return !recorder.isRecording(); }, 10));
    processEventsFor(0.2);
    EXPECT_NEAR(AudioDuration::ofFile(shortTake), elapsed, 0.2);
    std::printf("take of %.2f s recorded as %.2f s\n", elapsed, AudioDuration::ofFile(shortTake));

    const auto [samples, rate] = decode(shortTake);
    ASSERT_GT(rate, 0);
    ASSERT_GT(samples.size(), size_t(rate));
    // A second from the middle of the take: the tone, and little else.
    const size_t from = samples.size() / 2 - size_t(rate / 2);
    const double tone = powerAt(samples, from, size_t(rate), kTone, rate);
    for (double other : {220.0, 660.0, 1000.0, 3000.0})
        EXPECT_GT(tone, 100 * powerAt(samples, from, size_t(rate), other, rate))
            << other << " Hz against the tone";

    // Played back on the virtual speaker, the take reports its end once.
    QtAudioPlayer player;
    int ends = 0;
    bool completed = false;
    player.onFinished = [&](bool c) {
        ++ends;
        completed = c;
    };
    QDeadlineTimer playing(10000);
    ASSERT_TRUE(player.play(shortTake));
    EXPECT_TRUE(waitUntil([&] { return ends > 0; }, 10));
    EXPECT_GE(10000 - playing.remainingTime(), 2500) << "ended before the audio could play";
    processEventsFor(0.3);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(completed);
    EXPECT_FALSE(player.play(folder + "/missing.m4a"));

    const QString longTake = folder + "/long.m4a";
    QtAudioRecorder limited;
    ASSERT_TRUE(limited.start(longTake, 30));
    QElapsedTimer taking;
    taking.start();
    ASSERT_TRUE(waitUntil([&] { return !limited.isRecording(); }, 45))
        << "after " << taking.elapsed() / 1000.0 << " s the take holds " << limited.currentTime()
        << " s of audio";
    processEventsFor(0.2);
    EXPECT_NEAR(AudioDuration::ofFile(longTake), 30, 0.2);
}

}  // namespace

TEST(QtAudioRecorder, RecordsTheVirtualMicrophonesToneAndCutsATakeAtItsLimit) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable)) {
        recordInChild(qEnvironmentVariable(kChildVariable));
        return;
    }
    if (const auto missing = missingAudioProgram())
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    QTemporaryDir dir;
    VirtualPulse pulse(dir,
                       {"module-null-sink sink_name=speaker",
                        "module-remap-source source_name=mic master=speaker.monitor"},
                       "mic");
    ASSERT_TRUE(pulse.ready());

    const QString tone = dir.filePath("tone.wav");
    {
        QFile f(tone);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toneWav(kTone, 60));
    }
    QProcess player;
    player.setProcessEnvironment(pulse.environment());
    player.start("paplay", {"-d", "speaker", tone});
    ASSERT_TRUE(player.waitForStarted());

    runChild(pulse, dir.path());
    player.kill();
    player.waitForFinished();
}

TEST(QtAudioRecorder, ATakeWhoseInputNeverDeliversIsBuiltAgainThenGivenUp) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable)) {
        QtAudioRecorder recorder;
        ASSERT_TRUE(recorder.start(qEnvironmentVariable(kChildVariable) + "/silent.m4a", 30));
        QElapsedTimer waited;
        waited.start();
        const double tries = QtAudioRecorder::kRestarts + 1;
        ASSERT_TRUE(waitUntil([&] { return !recorder.isRecording(); },
                              (tries + 2) * QtAudioRecorder::kSilentStartSeconds));
        // Each capture had its time to start (a coarse timer may fire a
        // twentieth early): the take was not given up at the first.
        EXPECT_GE(waited.elapsed(),
                  qint64(0.9 * tries * QtAudioRecorder::kSilentStartSeconds * 1000));
        EXPECT_FALSE(recorder.flowing());
        EXPECT_EQ(recorder.currentTime(), 0);
        return;
    }
    if (const auto missing = missingAudioProgram())
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    QTemporaryDir dir;
    // A source reading a pipe that nothing writes into.
    VirtualPulse pulse(dir,
                       {"module-pipe-source source_name=silent file=" + dir.filePath("silence") +
                        " format=s16le rate=22050 channels=1"},
                       "silent");
    ASSERT_TRUE(pulse.ready());
    runChild(pulse, dir.path());
}
