// How the views' cost grows with history: N partner letters (three a day
// back from now) and N shared-list entries, then the time to open the
// keepsake box's letters tab and the inbox, the time one tick on the list
// costs, and the process's memory afterwards. Run by hand, one size per
// process (bench/history-growth runs 10, 1,000 and 10,000):
//   HistoryGrowth N            measure in a throw-away home
//   HistoryGrowth N --fill     only write the history into $HOME's stores
//   HistoryGrowth N --fill --unread    the same, the letters delivered but unread
//   HistoryGrowth N --fill --entries M    N letters and only M list entries
//   HistoryGrowth N --ticks    only the list: the wall and CPU time of a tick,
//                              an add and a remove, with the box shut and open
#include "ServiceSet.h"
#include "home/HomeModel.h"
#include "home/HomeView.h"
#include "home/InboxPage.h"
#include "keepsakes/BoxPanel.h"
#include "notes/ReminderStore.h"
#include "notes/SharedList.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "platform/SoundModule.h"
#include "platform/Storage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

void fill(int n, int entries, bool unread) {
    const QDateTime now = RunLoop::now();
    QList<Reminder> letters;
    QList<ListItem> list;
    letters.reserve(n);
    for (int i = 0; i < std::max(n, entries); ++i) {
        if (i < entries) {
            list.append(ListItem{.id = QUuid::createUuidV5(QUuid(), QString("entry %1").arg(i)),
                                 .text = QString("Şey %1").arg(i),
                                 .byPartner = i % 3 == 0,
                                 .done = i % 4 == 1,
                                 .added = now.addSecs(-i)});
        }
        if (i >= n) continue;
        // Ids from the index: the same history every run, for comparing pictures.
        const QUuid letterID = QUuid::createUuidV5(QUuid(), QString("letter %1").arg(i));
        letters.append(Reminder{.id = letterID,
                                .kind = Reminder::Kind::partner,
                                .text = QString("Mektup %1: bugün seni çok düşündüm, akşam "
                                                "görüşürüz.")
                                            .arg(i),
                                .due = now.addSecs(-qint64(i + 1) * 8 * 3600),
                                .delivered = true,
                                .done = !unread});  // read and put away, or waiting
    }
    ReminderStore& store = ReminderStore::shared();
    DataFile::write(store.filePath(), Json::serialize(Reminder::toJson(letters)));
    // Where the program keeps the list, as a settled installation has it.
    DataFile::write(SharedList::fileFor(Storage::key("sharedList")),
                    Json::serialize(ListItem::toJson(list)));
}

// Runs the posted work and paints the window as the screen would; with
// ZINVO_BENCH_PICTURES set, the picture is kept there under `name`.
double settle(QWidget* window, const QElapsedTimer& clock, const char* name = nullptr) {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QPixmap picture;
    if (window) picture = window->grab();
    const double ms = clock.nsecsElapsed() / 1e6;
    const QString folder = qEnvironmentVariable("ZINVO_BENCH_PICTURES");
    if (name && !folder.isEmpty()) picture.save(folder + "/" + name + ".png");
    return ms;
}

double megabytes(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ')[0].toDouble() / 1024;
    }
    return 0;
}

double cpuSeconds(clockid_t which) {
    timespec t{};
    clock_gettime(which, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// One change to the list, as the user makes it: the main thread's wall time
// until the views are painted, and the CPU time of the whole process until
// the writer thread has written it (the disk's own wait is not CPU).
struct Cost {
    double wallMs = 0, mainCpu = 0, processCpu = 0;
};

Cost measure(QWidget* window, const std::function<void()>& change) {
    const double main0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer clock;
    clock.start();
    change();
    Cost cost;
    cost.wallMs = settle(window, clock);
    cost.mainCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0;
    DataFile::flush();
    cost.processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    return cost;
}

// Ticks entries through the list, then adds one and removes it; the median
// of each kind of change.
void tickCosts(int n, QWidget* window, const char* where) {
    SharedList& list = SharedList::shared();
    const auto median = [](QList<Cost> costs) {
        std::sort(costs.begin(), costs.end(),
                  [](const Cost& a, const Cost& b) { return a.processCpu < b.processCpu; });
        return costs[costs.size() / 2];
    };
    QList<Cost> ticks, adds, removes;
    for (int i = 0; i < 21; ++i) {
        const ListItem item = list.items()[(i * 7919) % list.items().size()];
        ticks << measure(window, [&] { list.setDone(item.id, !item.done); });
    }
    for (int i = 0; i < 9; ++i) {
        QUuid added;
        adds << measure(window, [&] { added = list.add(QString("Yeni %1").arg(i), false).id; });
        removes << measure(window, [&] { list.remove(added); });
    }
    for (const auto& [name, costs] :
         {std::pair{"tick", ticks}, {"add", adds}, {"remove", removes}}) {
        const Cost c = median(costs);
        std::printf(
            "%6d entries, %-8s %-6s %6.2f ms wall, %.4f s CPU main thread, %.4f s CPU "
            "all threads\n",
            n, where, name, c.wallMs, c.mainCpu, c.processCpu);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const bool onlyFill = argc > 2 && QByteArray(argv[2]) == "--fill";
    const bool ticks = argc > 2 && QByteArray(argv[2]) == "--ticks";
    bool unread = false;
    int entries = n;
    for (int i = 3; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--unread") unread = true;
        if (QByteArray(argv[i]) == "--entries" && i + 1 < argc) entries = std::atoi(argv[++i]);
    }
    std::unique_ptr<QTemporaryDir> home;
    if (!onlyFill) {
        home = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/zinvo-history-XXXXXX");
        const QString h = home->path();
        for (const char* sub : {"/config", "/data", "/cache"}) QDir().mkpath(h + sub);
        qputenv("HOME", h.toUtf8());
        qputenv("XDG_CONFIG_HOME", (h + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (h + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (h + "/cache").toUtf8());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    SoundModule::use(zinvo_sound_module());
    const ServiceSet services;
    fill(ticks ? 0 : n, entries, unread);  // a tick's cost is the list's alone
    if (onlyFill) return 0;
    if (ticks) {
        // The first tick loads the sound; it is left out.
        SharedList::shared().setDone(SharedList::shared().items()[0].id, true);
        DataFile::flush();
        tickCosts(n, nullptr, "box shut");
        // When paired, the shared-state sync puts the whole list as one row a
        // second after the last change, made on the main thread: joined from
        // the entries' texts, or encoded whole.
        for (const bool whole : {false, true}) {
            const double row0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const qsizetype bytes = (whole ? Json::serialize(SharedList::shared().state().toJson())
                                           : SharedList::shared().row(true))
                                        .size();
            std::printf("%6d entries, the sync row (%lld bytes) %s: %.4f s CPU main thread\n", n,
                        qlonglong(bytes), whole ? "encoded whole" : "joined",
                        cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - row0);
        }
        BoxPanel::show(BoxTab::list);
        QElapsedTimer clock;
        clock.start();
        settle(BoxPanel::window(), clock);
        tickCosts(n, BoxPanel::window(), "box open");
        BoxPanel::close();
        return 0;
    }
    ReminderStore::shared().start();

    QElapsedTimer clock;
    clock.start();
    BoxPanel::show(BoxTab::letters);
    const double lettersTab = settle(BoxPanel::window(), clock, "letters");
    const double lettersMB = megabytes("VmRSS:");
    BoxPanel::close();

    clock.restart();
    BoxPanel::show(BoxTab::letters);
    const double lettersAgain = settle(BoxPanel::window(), clock);
    BoxPanel::close();

    BoxPanel::show(BoxTab::list);
    settle(BoxPanel::window(), clock);
    const QUuid middle = SharedList::shared().items()[SharedList::shared().items().size() / 2].id;
    clock.restart();
    SharedList::shared().setDone(middle, true);
    const double firstTick = settle(BoxPanel::window(), clock);  // loads the sound too
    clock.restart();
    SharedList::shared().setDone(middle, false);
    const double tick = settle(BoxPanel::window(), clock, "list");
    BoxPanel::close();

    // As the shell opens the home window: the model reloaded, a new view on the inbox.
    HomeModel model;
    double inbox = 0;
    for (int open = 0; open < 2; ++open) {
        clock.restart();
        model.reload();
        model.setPage(HomePage::inbox);
        auto* view = new HomeView(model, HomeActions{});
        view->show();
        inbox = settle(view, clock, "inbox");
        delete view;
    }

    std::printf(
        "%6d letters and entries: letters tab %7.1f ms (again %6.1f ms), %6.1f MB resident; "
        "inbox %7.1f ms; tick %6.1f ms (first %6.1f ms); peak %6.1f MB\n",
        n, lettersTab, lettersAgain, lettersMB, inbox, tick, firstTick, megabytes("VmHWM:"));
    return 0;
}
