/*
 * Lets the user assemble a gift from text, a drawing and a photo, and hands it to a callback. The
 * pad and the photo zone keep no gift data beyond a decoded preview: they read and change it
 * through the composer. A change to the drawing or photo emits changed(), which runs refresh() to
 * bring buttons, pad row, preview and warning in line with the state. The text lives in the edit
 * field and only affects that field's height.
 */
#include "moments/SurpriseComposer.h"

#include "moments/PartnerSketch.h"
#include "platform/Lang.h"
#include "platform/OutsideImage.h"
#include "platform/PhotoPicker.h"
#include "platform/RunLoop.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QColor kInk = QColor::fromRgbF(0.16, 0.2, 0.36);

QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(int(size));
    font.setWeight(weight);
    return font;
}

// A capsule that takes clicks: the option buttons and the send button.
class Capsule : public QWidget {
  public:
    Capsule(std::function<void()> action, QWidget* parent)
        : QWidget(parent), action_(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(32);
    }
    // The width must match the offsets in paintEvent: 12 px of padding on each side, or 16 for the
    // send look, plus 26 for an icon and its gap. A 50 px title with an icon thus gives 50 + 24 +
    // 26 = 100. send_ is stored before measuring because font() picks its size from it.
    void set(QString title, QString icon, bool on, bool send) {
        title_ = std::move(title);
        icon_ = std::move(icon);
        on_ = on;
        send_ = send;
        const QFontMetricsF m(font());
        double w = std::ceil(m.horizontalAdvance(title_)) + (send_ ? 32 : 24);
        if (!icon_.isEmpty()) w += 20 + 6;
        setFixedWidth(int(w));
        update();
    }
    QString title() const { return title_; }

  protected:
    // Hides QWidget::font(), so that measuring in set() and painting use the same font.
    QFont font() const { return systemFont(send_ ? 13 : 12, QFont::DemiBold); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in from each edge keeps the 1 px border wholly inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        const bool filled = on_ || send_;
        p.fillPath(capsule, filled ? Palette::accent().light : Palette::card().light);
        if (!filled) p.strokePath(capsule, QPen(Palette::line().light, 1));
        const QColor label = filled ? QColor(Qt::white) : Palette::ink().light;
        double x = send_ ? 16 : 12;
        if (!icon_.isEmpty()) {
            AppIcons::paint(p, QRectF(x, 6, 20, 20), icon_, label, label);
            x += 26;
        }
        p.setFont(font());
        p.setPen(label);
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && action_) action_();
    }

  private:
    std::function<void()> action_;
    QString title_, icon_;
    bool on_ = false, send_ = false;
};

// The 240 x 170 drawing pad: each drag draws one line, clamped to the pad,
// in the pad's own coordinates (y down).
class DrawPad : public QWidget {
  public:
    DrawPad(SurpriseComposer* composer, QWidget* parent) : QWidget(parent), composer_(composer) {
        // The pad has exactly the canvas size, so pointer positions can be stored as drawing
        // coordinates without scaling.
        setFixedSize(PartnerSketch::kCanvas.toSize());
        setCursor(Qt::CrossCursor);
    }

  protected:
    QPointF clamp(QPointF p) const {
        // A drag that leaves the pad still delivers moves, and their points are held at the edge:
        // on a 240 wide pad x = 300 becomes 240 and x = -5 becomes 0.
        return {std::clamp(p.x(), 0.0, double(width())), std::clamp(p.y(), 0.0, double(height()))};
    }
    void mousePressEvent(QMouseEvent* e) override {
        // A press starts a new line with one point, so a click without movement leaves a dot. The
        // list is copied and handed back through setLines(), which repaints the pad and emits
        // changed().
        QList<GameLine> lines = composer_->lines();
        lines.append(GameLine{{clamp(e->position())}});
        composer_->setLines(lines);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Move events report held buttons through buttons(); button() is empty for them. The list
        // must not be empty, because last() below needs a line to extend.
        if (!(e->buttons() & Qt::LeftButton) || composer_->lines().isEmpty()) return;
        QList<GameLine> lines = composer_->lines();
        lines.last().points.append(clamp(e->position()));
        composer_->setLines(lines);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath frame;
        frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(frame, Qt::white);
        p.strokePath(frame, QPen(Palette::line().light, 1));
        p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const GameLine& line : composer_->lines()) {
            // drawPolyline() draws nothing for a single point, so a dot needs its own call; the
            // round cap makes it a 3 px disc.
            if (line.points.size() == 1) p.drawPoint(line.points.first());
            p.drawPolyline(line.points.data(), int(line.points.size()));
        }
    }

  private:
    SurpriseComposer* composer_;
};

// A plain text that acts as a button.
class TextButton : public QLabel {
  public:
    TextButton(const QString& text, std::function<void()> action, QWidget* parent)
        : QLabel(parent), action_(std::move(action)) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && action_) action_();
    }

  private:
    std::function<void()> action_;
};

}  // namespace

// The dashed photo zone: a click picks a photo while none is set; files and
// pictures may be dropped on it.
class PhotoZone : public QWidget {
  public:
    PhotoZone(SurpriseComposer* composer, QWidget* parent) : QWidget(parent), composer_(composer) {
        setAcceptDrops(true);
        setCursor(Qt::PointingHandCursor);
    }
    void refresh() {
        // The preview is rebuilt from the composer's bytes on each refresh. Whether it is null
        // decides both the height here and what paintEvent draws; 96 px leaves 8 px above and
        // below a preview 80 px high.
        preview_ = {};
        if (composer_->photo_) {
            if (auto image = OutsideImage::fromData(*composer_->photo_)) preview_ = *image;
        }
        setFixedHeight(preview_.isNull() ? 54 : 96);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath shape;
        shape.addRoundedRect(r, 12, 12);
        if (composer_->dropping_) p.fillPath(shape, Palette::accentSoft().light);
        QPen dashes(composer_->dropping_ ? Palette::accent().light : Palette::line().light, 1.5);
        // Dash lengths count in pen widths, so dividing by the 1.5 px width gives dashes of 6 px
        // and gaps of 4 px.
        dashes.setDashPattern({6 / 1.5, 4 / 1.5});
        p.strokePath(shape, dashes);
        if (!preview_.isNull()) {
            // Fits the picture into 110 x 80 without distortion: 1200 x 800 is limited by its
            // width and becomes 110 x 73.3.
            const QSizeF fit = QSizeF(preview_.size()).scaled(110, 80, Qt::KeepAspectRatio);
            const QRectF photo(10, (height() - fit.height()) / 2, fit.width(), fit.height());
            QPainterPath clip;
            clip.addRoundedRect(photo, 8, 8);
            // The rounded clip has to be undone before the caption, which lies to its right and
            // would otherwise be cut away.
            p.save();
            p.setClipPath(clip);
            p.drawImage(photo, preview_);
            p.restore();
            p.setFont(systemFont(12, QFont::DemiBold));
            p.setPen(Palette::ink().light);
            p.drawText(QRectF(photo.right() + 12, 0, width(), height()),
                       Qt::AlignVCenter | Qt::AlignLeft, T("Fotoğraf kutuda 📷"));
            return;
        }
        const QString hint = T("Fotoğrafı buraya sürükle ya da tıkla");
        p.setFont(systemFont(12));
        const double textW = QFontMetricsF(p.font()).horizontalAdvance(hint);
        // Centres icon, gap and text as one block: in a 328 px wide zone a 200 px hint makes a
        // block of 228 and starts at x = 50.
        const double x = (width() - (20 + 8 + textW)) / 2;
        AppIcons::paint(p, QRectF(x, (height() - 20) / 2, 20, 20), "photo.badge.plus",
                        Palette::accent().light, Palette::accent().light);
        p.setPen(Palette::muted().light);
        p.drawText(QRectF(x + 28, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, hint);
    }
    void mousePressEvent(QMouseEvent*) override {
        // With a photo in place a click does nothing here; the photo button is what removes it.
        if (!composer_->photo_) composer_->pickPhoto();
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // Qt delivers the drop only if the drag was accepted on entry, so content such as plain
        // text is turned away here.
        if (!e->mimeData()->hasUrls() && !e->mimeData()->hasImage()) return;
        e->acceptProposedAction();
        // Only this zone draws from the flag, so it repaints itself and changed() is not emitted.
        composer_->dropping_ = true;
        update();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        composer_->dropping_ = false;
        update();
    }
    void dropEvent(QDropEvent* e) override {
        // Qt sends no leave event after a drop, so the highlight has to be reset here as well.
        composer_->dropping_ = false;
        const QMimeData* data = e->mimeData();
        const QList<QUrl> urls = data->urls();
        // Only the first item counts.
        if (!urls.isEmpty()) {
            // Data with URLs is handled by its first URL alone: a remote one adds nothing, and the
            // picture branch below runs only when there are no URLs.
            if (urls.first().isLocalFile()) composer_->dropFile(urls.first().toLocalFile());
        } else if (auto image = OutsideImage::fromMime(*data)) {
            composer_->dropImage(*image);
        }
        e->acceptProposedAction();
        update();
    }

  private:
    SurpriseComposer* composer_;
    QImage preview_;
};

QString SurpriseComposer::photoFilter() {
    return T("Fotoğraflar") + " (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.heic)";
}

SurpriseComposer::SurpriseComposer(QString sendTitle, OnSend onSend, QWidget* parent)
    : QWidget(parent), sendTitle_(std::move(sendTitle)), onSend_(std::move(onSend)) {
    askForPhoto = [this]() -> std::optional<QString> {
        return PhotoPicker::pick(this, T("Kutudan çıkacak fotoğrafı seç"), photoFilter());
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    textEdit_ = new QPlainTextEdit(this);
    textEdit_->setPlaceholderText(T("Kutudan ne yazı çıksın? (isteğe bağlı)"));
    // Tab moves the focus on instead of inserting a tab character.
    textEdit_->setTabChangesFocus(true);
    textEdit_->setFont(systemFont(13));
    connect(textEdit_, &QPlainTextEdit::textChanged, this, [this] { fitText(); });
    // No textChanged has arrived for the untouched field, so the first height is set by hand. This
    // needs the placeholder and font from above, since both are measured.
    fitText();
    column->addWidget(textEdit_);

    options_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* options = options_;
    options->setSpacing(10);
    auto* draw = new Capsule([this] { setDrawing(!drawing_); }, this);
    auto* photo = new Capsule(
        [this] {
            // One button both adds and removes; photo_ at the moment of the click decides which,
            // in step with the title refresh() gives it.
            if (photo_) {
                setPhoto(std::nullopt);
            } else {
                pickPhoto();
            }
        },
        this);
    // Kept as plain QWidget pointers because Capsule is local to this file. refresh() casts them
    // back unchecked, so they must hold Capsules, just as zone_ must hold a PhotoZone.
    drawButton_ = draw;
    photoButton_ = photo;
    options->addWidget(draw);
    options->addWidget(photo);
    options->addStretch();
    column->addLayout(options);

    padRow_ = new QWidget(this);
    auto* padLayout = new QHBoxLayout(padRow_);
    padLayout->setContentsMargins(0, 0, 0, 0);
    padLayout->setSpacing(10);
    pad_ = new DrawPad(this, padRow_);
    padLayout->addWidget(pad_, 0, Qt::AlignBottom);
    auto* clear = new TextButton(
        T("Temizle"), [this] { setLines({}); }, padRow_);
    clear->setFont(systemFont(12));
    clear->setStyleSheet(QString("color: %1").arg(Palette::muted().light.name()));
    padLayout->addWidget(clear, 0, Qt::AlignBottom);
    padLayout->addStretch();
    column->addWidget(padRow_);

    zone_ = new PhotoZone(this, this);
    column->addWidget(zone_);
    warning_ = new QLabel(this);
    warning_->setTextFormat(Qt::PlainText);
    warning_->setFont(systemFont(11, QFont::DemiBold));
    warning_->setStyleSheet(QString("color: %1").arg(Palette::accent().light.name()));
    column->addWidget(warning_);

    auto* sendButton = new Capsule([this] { send(); }, this);
    // refresh() does not touch this button, so its title and width are set once here.
    sendButton->set(sendTitle_, {}, true, true);
    column->addWidget(sendButton);

    auto* foot = new QLabel(T("Ne olduğu kutu açılana kadar görünmez."), this);
    foot->setTextFormat(Qt::PlainText);
    foot->setFont(systemFont(11));
    foot->setStyleSheet(QString("color: %1").arg(Palette::muted().light.name()));
    column->addWidget(foot);

    // This comes last because refresh() uses the buttons, options_, padRow_, zone_ and warning_
    // without null checks. The direct call gives the option buttons their first titles and hides
    // the pad and the warning.
    connect(this, &SurpriseComposer::changed, this, [this] { refresh(); });
    refresh();
}

QString SurpriseComposer::text() const {
    return textEdit_->toPlainText();
}

void SurpriseComposer::setText(const QString& text) {
    // Triggers textChanged and so fitText(), but not changed().
    textEdit_->setPlainText(text);
}

void SurpriseComposer::setLines(QList<GameLine> lines) {
    lines_ = std::move(lines);
    // refresh() shows or hides the pad row but does not repaint the pad, so new lines need this
    // call.
    pad_->update();
    emit changed();
}

void SurpriseComposer::setPhoto(std::optional<QByteArray> photo) {
    photo_ = std::move(photo);
    emit changed();
}

void SurpriseComposer::setDrawing(bool on) {
    drawing_ = on;
    // Switching the pad off discards its drawing, so switching it on again starts with an empty
    // pad.
    if (!on) lines_.clear();
    emit changed();
}

void SurpriseComposer::refresh() {
    // The titles go first because set() fixes the button widths that the fit test below reads.
    static_cast<Capsule*>(drawButton_)
        ->set(drawing_ ? T("Çizimi kaldır") : T("Çizim ekle"), "share_handwriting", drawing_,
              false);
    static_cast<Capsule*>(photoButton_)
        ->set(photo_ ? T("Fotoğrafı kaldır") : T("Fotoğraf ekle"), "photo.badge.plus",
              photo_.has_value(), false);
    // Side by side when both fit the composer's width, else one above the other.
    const bool fit = drawButton_->width() + 10 + photoButton_->width() <= width();
    // Buttons of 160 and 150 px need 320 with the gap: they share a row at a composer width of 328
    // and stack at 300. Below 100 px they stay in a row whatever the test says.
    options_->setDirection(fit || width() < 100 ? QBoxLayout::LeftToRight
                                                : QBoxLayout::TopToBottom);
    options_->setAlignment(drawButton_, Qt::AlignLeft);
    options_->setAlignment(photoButton_, Qt::AlignLeft);
    padRow_->setVisible(drawing_);
    static_cast<PhotoZone*>(zone_)->refresh();
    warning_->setVisible(photoWarning_.has_value());
    warning_->setText(photoWarning_.value_or(QString()));
    // Lets the surrounding window follow the new content height. A composer that is its own window
    // is left out, because refresh() also runs from resizeEvent and would undo the resize.
    if (QWidget* w = window(); w && w != this) w->adjustSize();
}

Surprise SurpriseComposer::build() const {
    Surprise s;
    // The text is set even when blank; trimming makes it an empty string, which isEmpty() treats
    // as no content.
    s.text = text().trimmed();
    // Lines set while the pad is off stay out of the gift.
    if (drawing_) s.lines = lines_;
    s.photo = photo_;
    s.date = RunLoop::now();
    return s;
}

void SurpriseComposer::send() {
    const Surprise surprise = build();
    if (surprise.isEmpty()) return;
    // The callback runs while the content is still in place, and false leaves it untouched. It may
    // close the window around the composer but must not delete the composer at once, since the
    // lines below still use its members.
    if (!onSend_ || !onSend_(surprise)) return;
    textEdit_->clear();
    // The fields are reset directly and announced once at the end; going through the setters would
    // refresh the view for each of them.
    lines_.clear();
    photo_.reset();
    drawing_ = false;
    emit changed();
}

void SurpriseComposer::dropFile(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    std::optional<QByteArray> jpeg;
    if (type.name().startsWith("image/")) jpeg = Surprise::compress(path);
    // jpeg is also unset for an image type that cannot be decoded, so a damaged picture file ends
    // in the last branch with the "not a photo" warning.
    if (jpeg) {
        photo_ = jpeg;
        photoWarning_.reset();
    } else if (type.name().startsWith("video/")) {
        photoWarning_ = T("Video gönderilemiyor. Sadece fotoğraf ekleyebilirsin.");
    } else {
        photoWarning_ = T("Bu dosya fotoğraf değil. Sadece fotoğraf ekleyebilirsin.");
    }
    emit changed();
}

void SurpriseComposer::dropImage(const QImage& image) {
    // A picture that cannot be reduced leaves the current photo in place.
    if (auto jpeg = Surprise::compress(image)) setPhoto(jpeg);
}

void SurpriseComposer::pickPhoto() {
    if (!askForPhoto) return;
    const auto path = askForPhoto();
    if (!path) return;
    // Both click paths come here only while no photo is set, so an unreadable file, for which
    // compress() gives none, simply leaves it unset.
    setPhoto(Surprise::compress(*path));
}

void SurpriseComposer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Both depend on the width: the wrapping of text and placeholder, and whether the option
    // buttons fit in one row.
    fitText();
    refresh();
}

// One to three lines, as many as the text (or, while empty, the long
// placeholder of some languages) needs.
void SurpriseComposer::fitText() {
    const QFontMetricsF metrics(textEdit_->font());
    const double line = metrics.lineSpacing();
    // For a plain text edit the document height counts lines, not pixels, and includes wrapped
    // ones.
    int lines = int(textEdit_->document()->size().height());
    if (textEdit_->toPlainText().isEmpty()) {
        // The field spans the composer; its frame and margins take about 16.
        const double wrap = std::max(QWidget::width(), 200) - 16;
        // The 1000 px height only gives the wrapped text room. At a composer width of 328 it wraps
        // at 312, and a result 32 px high with 16 px lines counts as two.
        const QRectF r = metrics.boundingRect(QRectF(0, 0, wrap, 1000), Qt::TextWordWrap,
                                              textEdit_->placeholderText());
        lines = qRound(r.height() / line);
    }
    // Five lines of 16 px are limited to three, giving 48 + 14 = 62 px; the rest scrolls.
    textEdit_->setFixedHeight(int(std::clamp(lines, 1, 3) * line) + 14);
}
