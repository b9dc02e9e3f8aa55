#include "platform/Relaunch.h"

#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Storage.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString keptFile() {
    return Storage::file("relaunch");
}

}  // namespace

Relaunch& Relaunch::shared() {
    return Services::get<Relaunch>();
}

Relaunch::Relaunch()
    : startDetached([](const QString& program, const QStringList& arguments) {
          return QProcess::startDetached(program, arguments);
      }),
      quit([] { QCoreApplication::quit(); }) {}

void Relaunch::keep(Part part) {
    auto same = [&](const Part& p) { return p.name == part.name; };
    parts_.erase(std::remove_if(parts_.begin(), parts_.end(), same), parts_.end());
    parts_.append(std::move(part));
}

QJsonObject Relaunch::save() const {
    QJsonObject kept;
    for (const Part& part : parts_) {
        const QJsonValue value = part.save ? part.save() : QJsonValue();
        if (!value.isNull() && !value.isUndefined()) kept.insert(part.name, value);
    }
    kept.insert("at", Json::fromDate(RunLoop::now()));
    return kept;
}

bool Relaunch::keepForNextRun() const {
    return write(save());
}

bool Relaunch::write(const QJsonObject& kept) {
    return DataFile::write(keptFile(), QJsonDocument(kept).toJson(QJsonDocument::Compact));
}

bool Relaunch::holdsWords(const QJsonObject& kept) const {
    return std::any_of(parts_.begin(), parts_.end(),
                       [&](const Part& part) { return part.words && kept.contains(part.name); });
}

void Relaunch::restoreKept() {
    const QString path = keptFile();
    const std::optional<QByteArray> data = DataFile::read(path);
    if (!data) return;
    DataFile::remove(path);
    DataFile::remove(DataFile::previousPath(path));
    const QJsonObject kept = QJsonDocument::fromJson(*data).object();
    const std::optional<QDateTime> at = Json::toDate(kept.value("at"));
    const double age =
        at ? at->msecsTo(RunLoop::now()) / 1000.0 : std::numeric_limits<double>::infinity();
    // A clock set back makes a negative age: only a record from just now is fresh.
    restore(kept, std::isfinite(age) && age >= -kFreshSeconds && age <= kFreshSeconds);
}

void Relaunch::restore(const QJsonObject& kept, bool fresh) const {
    for (const Part& part : parts_) {
        if (!part.restore || !kept.contains(part.name) || (!fresh && !part.words)) continue;
        part.restore(kept.value(part.name));
    }
}

void Relaunch::now() {
    Relaunch& self = shared();
    const QJsonObject kept = self.save();
    if (!write(kept)) {
        // Ending now would throw away what the user is writing; the language
        // chosen is stored and applies at the next start instead.
        if (self.holdsWords(kept)) {
            logLine("relaunch put off: what is being written could not be kept");
            return;
        }
        // Otherwise the restart still happens, only with less brought back.
        logLine("relaunch: running state not kept");
    }
    // The waiting is done by a shell that gets the process id and the
    // program and its arguments as its own arguments, never as script text.
    const QString script =
        "while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; shift; exec \"$@\"";
    QStringList args{"-c", script, "zinvo-relaunch",
                     QString::number(QCoreApplication::applicationPid()),
                     QCoreApplication::applicationFilePath()};
    args += QCoreApplication::arguments().mid(1);
    if (!self.startDetached("/bin/sh", args)) logLine("relaunch failed");
    // A failed start still ends this instance, as the user asked for a restart.
    self.quit();
}
