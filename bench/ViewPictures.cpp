// Pictures of the inbox and the keepsake box's letters tab with a few letters
// (a long one, an unread one, a replied one, a drawing, a stamped one of our
// own), in Turkish and Japanese, for comparing the look before and after a
// change to the lists. Run by hand, under a real X server or offscreen:
//   ViewPictures DIR      writes DIR/{inbox,inbox-box,letters}-{tr,ja}.png
#include "ServiceSet.h"
#include "home/HomeModel.h"
#include "home/HomeView.h"
#include "home/InboxPage.h"
#include "keepsakes/BoxPanel.h"
#include "notes/ReminderStore.h"
#include "notes/Stamp.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

void fill() {
    const QDateTime now = RunLoop::now();
    // Version 5 UUIDs are computed from the name, so picture 0 to picture 5 get the same ids on
    // every run; random ones would differ each time.
    const auto id = [](int i) {
        return QUuid::createUuidV5(QUuid(), QString("picture %1").arg(i));
    };
    // Counts back from the one `now` read above, so the gaps between letters are exact: hours(30)
    // is 108000 seconds earlier. The cast makes the product 64-bit.
    const auto hours = [&](int h) { return now.addSecs(-qint64(h) * 3600); };
    QList<Reminder> letters{
        {.id = id(0),
         .kind = Reminder::Kind::partner,
         .text = "Okunmamış mektup: akşam yemeğe ne yapalım? 未読の手紙",
         .due = hours(1),
         .delivered = true,
         .unread = true},
        {.id = id(1),
         .kind = Reminder::Kind::partner,
         .text = QString("Uzun bir mektup. ").repeated(40) + "長い手紙です。" +
                 QString("とても長い手紙です。").repeated(20),
         .due = hours(5),
         .delivered = true,
         .done = true},
        {.id = id(2),
         .kind = Reminder::Kind::partner,
         .text = "Cevapladığım mektup",
         .due = hours(30),
         .delivered = true,
         .done = true,
         .reply = QString("Ben de seni çok özledim, yarın akşam görüşürüz; sonra da "
                          "sinemaya gideriz. また明日会いましょう。")},
        {.id = id(3),
         .kind = Reminder::Kind::partner,
         .strokes = QList<Stroke>{},
         .canvas = QSizeF(300, 200),
         .due = hours(60),
         .delivered = true,
         .done = true},
        {.id = id(4),
         .kind = Reminder::Kind::mine,
         .text = "Kendime not: süt al. 牛乳を買う",
         .due = hours(90),
         .delivered = true,
         .done = true,
         .stamp = Stamp::all().first().id},
        {.id = id(5),
         .kind = Reminder::Kind::partner,
         .text = "Kısa",
         .due = hours(200),
         .delivered = true,
         .done = true,
         .reply = QString("Tamam")},
    };
    // Goes straight to the file the store reads, past the store's own methods, so it has to happen
    // before start().
    DataFile::write(ReminderStore::shared().filePath(), Json::serialize(Reminder::toJson(letters)));
}

// Several rounds, because handling one event can post others, such as a layout that then asks for
// a repaint.
void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// Settles first, so that pending layout and page changes are in the picture.
void save(QWidget* window, const QString& path) {
    settle();
    window->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ViewPictures DIR\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    // Declared before the application and the services, so it is destroyed after them: the
    // settings are still written into an existing folder, which is then removed with all it holds.
    QTemporaryDir home(QDir::tempPath() + "/zinvo-pictures-XXXXXX");
    const QString h = home.path();
    for (const char* sub : {"/config", "/data", "/cache"}) QDir().mkpath(h + sub);
    // The home and XDG folders are redirected before the application and the services exist, so
    // the stores work in the temporary folder and leave the user's own letters alone.
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (h + "/cache").toUtf8());
    // A fixed zone keeps the times shown on the letters from depending on the machine's zone.
    qputenv("TZ", "UTC");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes before fill(), which dates the letters by this clock.
    RunLoop::useVirtualTime();
    const ServiceSet services;
    fill();
    ReminderStore::shared().start();
    // Moves the virtual clock two seconds on, as nothing here waits in real time.
    RunLoop::advance(2);

    for (const char* code : {"tr", "ja"}) {
        // Set before the windows of this round are made, so that they are built in this language.
        Lang::setCode(code);
        settle();
        BoxPanel::show(BoxTab::letters);
        save(BoxPanel::window(), QString("%1/letters-%2.png").arg(out, code));
        BoxPanel::close();

        // Outlives the view made from it below, since locals are destroyed in reverse order.
        HomeModel model;
        model.reload();
        model.setPage(HomePage::inbox);
        auto view = std::make_unique<HomeView>(model, HomeActions{});
        view->show();
        save(view.get(), QString("%1/inbox-%2.png").arg(out, code));
        // Null if the current page is of another type; the third picture is then left out for this
        // language.
        auto* inbox = qobject_cast<InboxPage*>(view->currentPage());
        if (inbox) {
            inbox->setTab(InboxTab::keepsakes);
            save(view.get(), QString("%1/inbox-box-%2.png").arg(out, code));
        }
    }
    return 0;
}
