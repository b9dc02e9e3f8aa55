/*
 * Builds the voice-note panel and keeps its controls in step with the recorder and the player.
 * show() creates the widgets, stores pointers to them in the shared Open and connects the signals;
 * after that, VoiceRecorder::changed and VoicePlayer::playingChanged lead to refresh(), which sets
 * the controls from the current state of both. The buttons act on the recorder held in Open and do
 * nothing without one. A sent take is deleted and the panel closed, while a refused one stays.
 */
#include "moments/VoicePanel.h"

#include "moments/PanelFrame.h"
#include "moments/VoicePlayer.h"
#include "moments/VoiceRecorder.h"
#include "moments/VoiceSend.h"
#include "platform/Lang.h"
#include "platform/VoiceFiles.h"
#include "stage/AppIcons.h"
#include "stage/Geo.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"
#include "stage/Toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 340;
constexpr int kPadding = 22;
constexpr int kRowGap = 16;
constexpr double kCircle = 84;
constexpr double kToastBelowTop = 90;

// The big round record button: the accent with a microphone, red with a
// stop square while recording.
class RecordButton : public QAbstractButton {
  public:
    explicit RecordButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(int(kCircle), int(kCircle));
        setCursor(Qt::PointingHandCursor);
    }
    void setRecording(bool recording) {
        recording_ = recording;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = recording_ ? QColor(255, 59, 48) : Palette::accent().on(this);
        if (isDown()) fill = fill.darker(112);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()));
        const double side = 32;
        // Rendered in device pixels and drawn into a 32-unit square to stay sharp: at a ratio of 2
        // the image is asked for at 64 pixels.
        const QImage icon = AppIcons::symbol(recording_ ? "stop.fill" : "mic.fill",
                                             int(side * devicePixelRatioF()), Qt::white);
        p.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), icon);
    }

  private:
    bool recording_ = false;
};

// The QPointers turn null when the panel or recorder is destroyed; the raw pointers do not, and
// their widgets die with the panel. Check the panel before using them, as refresh() does.
struct Open {
    QPointer<PanelFrame> panel;
    QPointer<VoiceRecorder> recorder;
    RecordButton* record = nullptr;
    QLabel* status = nullptr;
    QLabel* deniedHint = nullptr;
    QWidget* takeControls = nullptr;
    PanelButton* listen = nullptr;
    QLabel* tooShort = nullptr;
};

Open& open() {
    return Services::get<Open>();
}

void refresh() {
    Open& o = open();
    if (!o.panel || !o.recorder) return;
    const VoiceRecorder& r = *o.recorder;
    // While a new take is starting, file() is empty because start() has discarded the old one, so
    // the controls stay hidden then too.
    const bool take = !r.recording() && r.file().has_value();
    o.record->setRecording(r.recording());
    if (r.starting()) {
        o.status->setText(T("Mikrofon açılıyor…"));
    } else if (r.recording()) {
        o.status->setText(VoiceFiles::label(r.elapsed()) + " / " +
                          VoiceFiles::label(VoiceRecorder::limit));
    } else if (take) {
        // The finished length is read from the file itself, not from the count shown while
        // recording.
        o.status->setText(VoiceFiles::label(r.duration()));
    } else {
        o.status->setText(T("Kaydetmek için dokun"));
    }
    o.deniedHint->setVisible(r.denied());
    o.tooShort->setVisible(r.tooShort());
    o.takeControls->setVisible(take);
    // Both sides are optionals, and two empty ones compare equal: without the check of take, a
    // silent player and no file would count as playing.
    const bool playing = take && VoicePlayer::shared().playing() == r.file();
    o.listen->setTitle(playing ? T("Durdur") : T("Dinle"));
    o.listen->setSymbol(playing ? "stop.fill" : "play.fill");
    // Hidden rows take no space in the layout, so the fixed size has to be set anew after the
    // visibility changes above.
    o.panel->adjustSize();
    o.panel->setFixedSize(o.panel->sizeHint());
}

}  // namespace

void VoicePanel::show() {
    if (PanelFrame* panel = open().panel) {
        panel->bringForward();
        return;
    }
    open() = Open{};
    const bool dark = PanelThemes::isDark(PanelThemes::current());
    auto* panel = new PanelFrame(T("Sesli not"), dark, true);
    // As a child of the panel the recorder is destroyed with it, and its destructor deletes a take
    // that was not sent.
    auto* recorder = new VoiceRecorder(panel);

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kRowGap);
    column->setSizeConstraint(QLayout::SetFixedSize);
    const int inner = kWidth - 2 * kPadding;

    auto* title = PanelKit::label(T("Sesli not"), 20, QFont::Bold, Palette::ink(), dark, panel);
    // The 30 is part of the text, while the status line shows VoiceRecorder::limit; a change of
    // the limit has to reach this text too.
    auto* hint = PanelKit::label(T("En fazla 30 saniye. Dinlenince sunucudan silinir."), 12,
                                 QFont::Normal, Palette::muted(), dark, panel);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFixedWidth(inner);
    auto* record = new RecordButton(panel);
    auto* status = PanelKit::label(QString(), 14, QFont::DemiBold, Palette::ink(), dark, panel);
    auto* denied = PanelKit::label(
        T("Mikrofon bulunamadı. Bir mikrofon bağla ya da ses ayarlarından bir giriş seç."), 12,
        QFont::Normal, Palette::accent(), dark, panel);
    denied->setWordWrap(true);
    denied->setAlignment(Qt::AlignCenter);
    denied->setFixedWidth(inner);
    auto* tooShort = PanelKit::label(T("Kayıt çok kısaydı. En az bir saniye konuşup tekrar dene."),
                                     12, QFont::Normal, Palette::accent(), dark, panel);
    tooShort->setWordWrap(true);
    tooShort->setAlignment(Qt::AlignCenter);
    PanelKit::fitWrapped(tooShort, inner);

    auto* controls = new QWidget(panel);
    auto* controlsColumn = new QVBoxLayout(controls);
    controlsColumn->setContentsMargins(0, 0, 0, 0);
    controlsColumn->setSpacing(kRowGap);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* listen = new PanelButton(T("Dinle"), PanelButton::Style::bordered, controls);
    listen->setSymbol("play.fill");
    listen->setFixedHeight(36);
    listen->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* del = new PanelButton(T("Sil"), PanelButton::Style::bordered, controls);
    del->setFixedHeight(36);
    row->addWidget(listen, 1);
    row->addWidget(del);
    controlsColumn->addLayout(row);
    auto* sendButton = new PanelButton(T("Gönder 💌"), PanelButton::Style::filled, controls);
    sendButton->setFont(PanelKit::font(14, QFont::DemiBold));
    sendButton->setCornerRadius(10);
    sendButton->setFixedSize(inner, 40);
    controlsColumn->addWidget(sendButton);
    controls->setFixedWidth(inner);

    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addWidget(record, 0, Qt::AlignHCenter);
    column->addWidget(status, 0, Qt::AlignHCenter);
    column->addWidget(denied, 0, Qt::AlignHCenter);
    column->addWidget(tooShort, 0, Qt::AlignHCenter);
    column->addWidget(controls, 0, Qt::AlignHCenter);

    QObject::connect(record, &QAbstractButton::clicked, panel, [] { pressRecord(); });
    QObject::connect(listen, &QAbstractButton::clicked, panel, [] { VoicePanel::listen(); });
    QObject::connect(del, &QAbstractButton::clicked, panel, [] { VoicePanel::remove(); });
    QObject::connect(sendButton, &QAbstractButton::clicked, panel, [] { send(); });
    QObject::connect(recorder, &VoiceRecorder::changed, panel, [] { refresh(); });
    // The player is shared and can outlive the panel; with the panel as context, the connection
    // ends when the panel is destroyed.
    QObject::connect(&VoicePlayer::shared(), &VoicePlayer::playingChanged, panel,
                     [] { refresh(); });
    panel->onClose = [panel] {
        // A panel that is no longer the one in Open must not clear its successor's state or stop
        // its playback.
        if (open().panel != panel) return;
        VoicePlayer::shared().stop();
        open() = Open{};
    };

    // Filled by position, and three of the fields are QLabel pointers, so swapping status, denied
    // and tooShort would still compile. This must come before refresh(), which returns early while
    // Open is empty.
    open() = Open{panel, recorder, record, status, denied, controls, listen, tooShort};
    refresh();
    panel->fitAndCentre();
    panel->bringForward();
}

void VoicePanel::close() {
    if (PanelFrame* panel = open().panel) panel->close();
}

PanelFrame* VoicePanel::current() {
    return open().panel;
}

VoiceRecorder* VoicePanel::recorder() {
    return open().recorder;
}

void VoicePanel::pressRecord() {
    VoiceRecorder* r = recorder();
    if (!r) return;
    // A press before audio arrives gives the start up without a take. With nothing running,
    // start() deletes a finished take, unless no input device is available.
    if (r->starting() || r->recording()) {
        r->stop();
    } else {
        r->start();
    }
}

void VoicePanel::listen() {
    VoiceRecorder* r = recorder();
    if (r && r->file()) VoicePlayer::shared().toggle(*r->file());
}

void VoicePanel::remove() {
    VoiceRecorder* r = recorder();
    if (!r) return;
    // Playback stops before its file is deleted. discard() emits no signal, so refresh() is called
    // here to hide the controls.
    VoicePlayer::shared().stop();
    r->discard();
    refresh();
}

void VoicePanel::send() {
    VoiceRecorder* r = recorder();
    if (!r) return;
    // Empty while recording or when the file cannot be read. The bytes are in memory, so the later
    // discard() does not touch them.
    const std::optional<QByteArray> data = r->data();
    if (!data) return;
    const Screen primary = Geo::primary();
    const QRectF& f = primary.frame;
    // y grows upwards here: for a frame from 0 to 900 the toast lands at 810.
    const QPointF toastAt(f.center().x(), f.y() + f.height() - kToastBelowTop);
    const VoiceSend::Result result = VoiceSend().send(*data, r->duration());
    if (!result.sent) {
        // The take stays, and so does the panel; the cool-down warned by itself.
        if (result.toast) Toast::show(*result.toast, toastAt, primary);
        return;
    }
    VoicePlayer::shared().stop();
    // Comes after duration() was read for the send, since that returns 0 once the take is gone.
    r->discard();
    close();
    Toast::show(result.toast.value_or(QString()), toastAt, primary);
}

Services::Maker VoicePanel::openState() {
    return Services::maker<Open>([] { return new Open; });
}
