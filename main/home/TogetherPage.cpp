/*
 * Builds a page from two tiles, a games hub and a goals section. The hub and the goals come from
 * factories in HostedViews, and either may be unset. With a hub, the heading and the goals are
 * handed to it as header and footer; otherwise the page stacks them in a scroll area of its own.
 * The first build also takes the model's pending game, which later builds ignore.
 */
#include "home/TogetherPage.h"

#include "home/EmptyNote.h"
#include "home/HomeModel.h"
#include "home/HostedViews.h"
#include "home/PageTitle.h"
#include "home/TileButton.h"
#include "platform/Lang.h"

#include <QScrollArea>
#include <QVBoxLayout>

TogetherPage::TogetherPage(HomeModel& model, HomeActions actions, QWidget* parent)
    : PageView(model, std::move(actions), false, parent) {
    setObjectName("togetherPage");
}

QString TogetherPage::signature() const {
    // The hub keeps its own state: only the list line rebuilds the page.
    return model_.listPreview();
}

// Makes new widgets on each call, so build calls it once, in whichever branch it takes.
QWidget* TogetherPage::header() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14 - 5);
    column->addWidget(new PageTitle(
        T("Birlikte"),
        T("İkiniz için küçük şeyler. Oyunlar sırayla oynanır, aynı anda açık olmanız gerekmez."),
        dark()));
    // The click handlers hold their own copy of the callback and so don't reach back into the
    // page; an unset one makes a click do nothing.
    auto openBox = actions_.openBox;
    auto* list = new TileButton(
        "list.bullet", T("Ortak liste"),
        model_.listPreview().isEmpty() ? T("Liste boş, ilk şeyi sen ekle") : model_.listPreview(),
        QString("Control + Alt + L"));
    list->setObjectName("listTile");
    connect(list, &QAbstractButton::clicked, list, [openBox] {
        if (openBox) openBox(BoxTab::list);
    });
    column->addWidget(list);
    auto* drawer = new TileButton("tray.and.arrow.down", T("Paylaşılanlar"),
                                  T("Gönderdiğin ve gelen her şey"));
    connect(drawer, &QAbstractButton::clicked, drawer, [openBox] {
        if (openBox) openBox(BoxTab::drawer);
    });
    column->addWidget(drawer);
    return box;
}

void TogetherPage::build(QVBoxLayout* column) {
    column->setSpacing(0);
    // A requested game opens once: the first build takes it.
    const std::optional<GameKind> initial = consumed_ ? std::nullopt : model_.pendingGame();
    if (!consumed_) {
        consumed_ = true;
        if (model_.pendingGame()) {
            // Queued, so the model is cleared only once control is back in the event loop and not
            // in the middle of this build. The hub gets the copy in `initial`.
            QMetaObject::invokeMethod(
                this, [this] { model_.setPendingGame(std::nullopt); }, Qt::QueuedConnection);
        }
    }

    const HostedViews& hosted = HostedViews::shared();
    QWidget* footer = nullptr;
    if (hosted.goalsScreen) {
        footer = new QWidget;
        auto* f = new QVBoxLayout(footer);
        f->setContentsMargins(0, 8, 0, 0);
        f->addWidget(hosted.goalsScreen(Side::me));
    }
    if (hosted.gamesHub) {
        column->addWidget(hosted.gamesHub(Side::me, initial, header(), footer), 1);
        return;
    }
    // Until the games are here: the header alone, scrolling.
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(20, 20, 20, 20);
    inner->setSpacing(14);
    inner->addWidget(header());
    if (footer) inner->addWidget(footer);
    // Takes up the spare height, keeping the content at the top.
    inner->addStretch(1);
    column->addWidget(scrollArea(content, dark()), 1);
}
