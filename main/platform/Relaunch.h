#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Starting the program afresh, as a language change needs, with what was
// running brought back: the parts of the running state app registers (the
// home window and its page, the partner's trip, open cards...) say what to
// keep, and the next run hands it back to them once. A service of the program.
class Relaunch {
  public:
    // A kept record older than this at launch belongs to a restart that never
    // came; the state it describes has gone stale, so it is dropped.
    static constexpr double kFreshSeconds = 120;

    struct Part {
        QString name;
        // What to bring back; null or undefined keeps nothing.
        std::function<QJsonValue()> save;
        std::function<void(const QJsonValue&)> restore;
        // It holds what the user was writing: brought back even from a
        // record past its freshness, as dropping it would lose their words.
        bool words = false;
    };

    static Relaunch& shared();

    // Registers a part; a second one of the same name replaces the first.
    void keep(Part part);

    // Keeps what every part says, starts a new instance with the same
    // arguments once this one has ended, then quits this one. The new
    // instance waits for the old process to be gone, so the
    // one-program-per-profile rule does not send it back. When what is
    // being written cannot be kept, nothing is restarted.
    static void now();

    // What the parts say now, by name, with the time it was taken.
    QJsonObject save() const;
    // Writes save() for the next run; false when it could not be written.
    bool keepForNextRun() const;
    // The next run: hands each registered part what the last run kept for
    // it, if that is fresh (or holds the user's words), and removes the
    // record so it is used once.
    void restoreKept();
    // Hands each registered part its entry of `kept`; only the parts holding
    // words when it is not `fresh`.
    void restore(const QJsonObject& kept, bool fresh = true) const;

    // How the new instance is started and this one ended; tests replace them.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    std::function<void()> quit;

    Relaunch();

  private:
    static bool write(const QJsonObject& kept);
    // Whether `kept` holds something of a part holding words.
    bool holdsWords(const QJsonObject& kept) const;

    QList<Part> parts_;
};
