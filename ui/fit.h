// Forms are placed in twips as designed, for the font they were designed with. With a
// larger desktop font a caption may need more room: its control grows to fit its text,
// never below the designed size, and the form grows with it.
#pragma once

#include <QSize>

class QWidget;

namespace zenk {

// The room a label's or button's text needs inside the control, padding included; an empty
// size for other widgets. Wrapping labels keep their width and need the height of their lines.
QSize TextRoom(const QWidget* control);

// Grows every label and button of `form` that is too small for its text, then the form
// (a fixed-size one stays fixed at its new size) so that every control stays inside it.
void GrowToText(QWidget* form);

}  // namespace zenk
