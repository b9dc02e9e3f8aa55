#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The user defaults: typed reads and writes under the keys the program names.
// Absent keys read as the given default. The file is QSettings' INI form; a
// change is written within a moment of the turn that made it (see sync).
namespace Settings {

bool contains(const QString& key);
// Removes the key and every key below it ("key/...").
void remove(const QString& key);
void clear();
QStringList keys();
// A value as stored, for code that copies settings as they are.
QVariant raw(const QString& key);
void setRaw(const QString& key, const QVariant& value);

bool boolean(const QString& key, bool fallback = false);
double number(const QString& key, double fallback = 0);
int integer(const QString& key, int fallback = 0);
QString string(const QString& key, const QString& fallback = {});
std::optional<QString> optionalString(const QString& key);
QByteArray bytes(const QString& key);
std::optional<QDateTime> date(const QString& key);

void set(const QString& key, bool value);
void set(const QString& key, double value);
void set(const QString& key, int value);
void set(const QString& key, const QString& value);
void set(const QString& key, const char* value);
void set(const QString& key, const QByteArray& value);
void set(const QString& key, const QDateTime& value);

// Writes pending changes to disk now; false when they could not be (they
// stay in memory and are tried again).
bool sync();
// Points the store at a fresh file (tests).
void useFile(const QString& path);
QString filePath();

}  // namespace Settings
