// The panes' font and the application icon.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

namespace zenk {

// The font the reports are laid out for: full-width characters exactly two columns wide.
inline constexpr char16_t kPaneFontName[] = u"ＭＳ ゴシック";
inline constexpr int kPaneFontSize = 9;

// When the reports' own font is not installed, lets its name stand for an installed
// Japanese monospace family, so the stored name stays "ＭＳ ゴシック" while the text
// lines up. Safe to call more than once.
void InstallFontSubstitutes();

// "ＭＳ ゴシック" 9 pt.
QFont DefaultPaneFont();

QIcon AppIcon();

}  // namespace zenk
