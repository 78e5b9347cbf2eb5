// The lines a message box shows: sentences broken where Japanese text may break, a command (a line the
// message indents by two spaces) kept whole on a line of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace ui {

// The paragraph in lines no wider than width, as measured: never a break inside a word of Latin letters
// or of katakana, no line beginning with a closing mark (。、」…, a small kana, ー) nor ending with an
// opening one (「（…), and a last line of more than one character. A run that fits no line is cut where
// it must.
QStringList breakLines(const QString& paragraph, const std::function<int(const QString&)>& measure,
                       int width);

// A message line that is a command to type in a terminal.
bool isCommandLine(const QString& line);

} // namespace ui
