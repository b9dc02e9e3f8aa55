#pragma once

#include <QString>

#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

// The file dialog in which the user picks a photo: Qt's own, so it speaks
// the program's language (its sizes and dates too), opening where photos are
// kept (else in the home folder, never the working folder), with its columns
// and places as wide as their words.
namespace PhotoPicker {

std::unique_ptr<QFileDialog> make(QWidget* parent, const QString& title, const QString& filter);
// The file picked; none when the user cancels.
std::optional<QString> pick(QWidget* parent, const QString& title, const QString& filter);

}  // namespace PhotoPicker
