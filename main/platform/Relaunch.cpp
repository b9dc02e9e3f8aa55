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
    return DataFile::write(keptFile(), QJsonDocument(save()).toJson(QJsonDocument::Compact));
}

void Relaunch::restoreKept() {
    const QString path = keptFile();
    const std::optional<QByteArray> data = DataFile::read(path);
    if (!data) return;
    DataFile::remove(path);
    DataFile::remove(DataFile::previousPath(path));
    const QJsonObject kept = QJsonDocument::fromJson(*data).object();
    const std::optional<QDateTime> at = Json::toDate(kept.value("at"));
    if (!at) return;
    const double age = at->msecsTo(RunLoop::now()) / 1000.0;
    // A clock set back makes a negative age: only a record from just now is used.
    if (!std::isfinite(age) || age < -kFreshSeconds || age > kFreshSeconds) return;
    restore(kept);
}

void Relaunch::restore(const QJsonObject& kept) const {
    for (const Part& part : parts_) {
        if (part.restore && kept.contains(part.name)) part.restore(kept.value(part.name));
    }
}

void Relaunch::now() {
    Relaunch& self = shared();
    // Without the record the restart still happens, only with less brought back.
    if (!self.keepForNextRun()) logLine("relaunch: running state not kept");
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
