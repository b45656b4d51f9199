// What every form is built from: its designed positions in twips, the engine's texts as Qt
// texts, the program's title, and the labels, buttons and lists placed as designed.
#pragma once

#include <QString>
#include <string_view>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace zenk {

// Forms are designed in twips, 1440 to the inch of the desktop's font DPI: 15 to the pixel at
// the usual 96 dpi. Where the desktop sets its fonts larger (a font DPI of 192), the forms
// grow with them and every caption keeps the room it was designed with.
double TwipsPerPixel();

// A designed length in pixels, and a length on screen back in twips.
int Px(double twips);
double Tw(int pixels);

// A text of the engine (UTF-16) as Qt text.
QString Q(std::u16string_view text);

// The title of the program's windows and message boxes.
QString AppTitle();

// A label, button or list named `name`, placed in twips. Labels read from their top left.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                  int height);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                        int width, int height);
// One line chosen at a time.
QListWidget* MakeList(QWidget* parent, const char* name, int left, int top, int width, int height);

}  // namespace zenk
