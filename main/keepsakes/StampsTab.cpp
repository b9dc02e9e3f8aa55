/*
 * Shows the stamp book as a count, a hint and a grid of cells, one for each stamp. The constructor
 * makes the outer layout, and `rebuild` fills it from the model and the stamp list. Nothing is
 * updated in place: whenever the model reports earnedChanged, the old content is cleared and built
 * anew.
 */
#include "keepsakes/StampsTab.h"

#include "keepsakes/BoxModel.h"
#include "keepsakes/KeepsakeLook.h"
#include "keepsakes/StampArt.h"
#include "notes/Stamp.h"
#include "platform/Lang.h"

#include <QGridLayout>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace KeepsakeLook;

namespace {

// A stamp's picture at its own size, dimmed while it is not earned.
class StampPicture : public QWidget {
  public:
    StampPicture(QImage image, bool earned, QWidget* parent)
        : QWidget(parent), image_(std::move(image)), earned_(earned) {
        // The logical size counts here, not the pixels: a bitmap of 152 x 178 at ratio 2 gives a
        // widget of 76 x 89. It is read from image_, since the parameter has already been moved
        // from.
        setFixedSize(image_.deviceIndependentSize().toSize());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(earned_ ? 1 : 0.55);
        p.drawImage(QRectF(rect()), image_);
    }

  private:
    QImage image_;
    bool earned_;
};

// The day in the program language's abbreviated style: short month name, no
// weekday or time. The system's locale would name the month in another language.
QString abbreviatedDate(const QDate& date) {
    // Edits the locale's own long format, so the order of day, month and year stays as the
    // language has it. "dddd, MMMM d, yyyy" becomes "MMM d, yyyy", and "d MMMM yyyy dddd" becomes
    // "d MMM yyyy" once the space left at the end is trimmed. The pattern needs at least three
    // d's, so the day number survives.
    const QLocale locale = Lang::locale();
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[,،]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

}  // namespace

StampsTab::StampsTab(BoxModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    // `rebuild` works on this layout, so it must exist before the first call.
    area_ = new QVBoxLayout(this);
    area_->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &BoxModel::earnedChanged, this, &StampsTab::rebuild);
    rebuild();
}

void StampsTab::rebuild() {
    clear(area_);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 4, 8);
    column->setSpacing(4);
    auto* count = new Text(T("%@ / %@ pul", QString::number(model_.earned().size()),
                             QString::number(Stamp::all().size())),
                           16, QFont::DemiBold, Palette::ink(), content);
    count->setAlignment(Qt::AlignHCenter);
    auto* hint = new Text(T("Baskı yok; küçük anlar kendiliğinden birikir."), 12, QFont::Normal,
                          Palette::muted(), content);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(count);
    column->addWidget(hint);
    column->addSpacing(6);

    auto* card = new Card(content);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(16);
    int index = 0;
    for (const Stamp& stamp : Stamp::all()) {
        const auto earnedAt = model_.earned().constFind(stamp.id);
        const bool earned = earnedAt != model_.earned().constEnd();
        auto* cell = new QWidget(card);
        auto* cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(4);
        // A null image only leaves the picture out; the cell keeps its title and detail.
        const QImage art = StampArt::image(stamp, 64, earned);
        if (!art.isNull())
            cellColumn->addWidget(new StampPicture(art, earned, cell), 0, Qt::AlignHCenter);
        auto* title = new Text(stamp.title, 11, QFont::DemiBold, Palette::ink(), cell);
        title->setAlignment(Qt::AlignHCenter);
        auto* detail =
            new Text(earned ? abbreviatedDate(earnedAt->toLocalTime().date()) : stamp.hint, 10,
                     QFont::Normal, Palette::muted(), cell);
        detail->setAlignment(Qt::AlignHCenter);
        detail->setMaxLines(3);
        cellColumn->addWidget(title);
        cellColumn->addWidget(detail);
        // Takes up the spare height, so a cell with a short detail stays aligned at the top beside
        // one whose hint runs to three lines.
        cellColumn->addStretch(1);
        // Four cells to a row: index 9 lands in row 2, column 1, both counted from 0. Equal
        // stretch shares the spare width evenly between the columns.
        grid->addWidget(cell, index / 4, index % 4);
        grid->setColumnStretch(index % 4, 1);
        ++index;
    }
    column->addWidget(card);
    column->addStretch(1);
    area_->addWidget(scroller(content, this));
}
