#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

// The look the note windows share: the composer, the smart-input bar and the
// letter paper. Sizes are points.
namespace NoteLook {

// A rounded sheet of note paper behind its children, light in either
// appearance; `outlined` adds a faint edge.
QWidget* paperCard(bool outlined, QWidget* parent);

// A frameless, unscrolled field in the handwriting font, in note ink on a
// clear background, for a paper card.
QPlainTextEdit* handwritingField(double fontSize, const QString& placeholder, QWidget* parent);
// Sets the field's height to its text's line count, kept within the bounds,
// plus `padding`; returns that height.
int fitLines(QPlainTextEdit* field, int minLines, int maxLines, int padding);

// Sets a style-sheet property (e.g. "tinted") and restyles the widget when
// the value changed.
void setFlag(QWidget* widget, const char* name, bool value);

}  // namespace NoteLook
