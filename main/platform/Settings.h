#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// The user defaults: typed reads and writes under the keys the program names.
// Absent keys read as the given default.
namespace Settings {

bool contains(const QString& key);
void remove(const QString& key);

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

// Writes pending changes to disk.
void sync();
// Points the store at a fresh file (tests).
void useFile(const QString& path);
QString filePath();

}  // namespace Settings
