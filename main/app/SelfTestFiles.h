#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files and lines that the launch-argument self-tests hand to the scripts
// that drive them.
namespace SelfTestFiles {

// Writes `bytes` atomically, readable and writable by the owner only; the
// failure's description, or none once written.
std::optional<QString> writePrivate(const QString& path, const QByteArray& bytes);

// `text` in double quotes with quotes, backslashes and line breaks escaped,
// as in a string literal.
QString quoted(const QString& text);

}  // namespace SelfTestFiles
