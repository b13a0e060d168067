#pragma once

#include <QString>

// Text from a notebook on its way to a terminal. A name, value or note may hold characters a terminal
// obeys instead of showing: a CR that lets later text overwrite a line, C1 controls (CSI, OSC) that
// start escape sequences, bidirectional overrides that reorder what is seen. Shown on a terminal they
// are written as escapes; written to a pipe or a file the text stays as it is, for scripts.
namespace TerminalText {

// `text` with every character a terminal would act on written as an escape: "\r" and "\uXXXX" (four
// lower-case hex digits). Line feeds stay, the output's lines are made of them, and so do tabs. With
// `escapeBackslash` a backslash is written "\\", so the escapes cannot be told from text; without it the
// caller's text has its backslashes escaped already (paths of captions).
QString Escape(const QString& text, bool escapeBackslash);

// Whether standard output is a terminal.
bool StdoutIsTerminal();

} // namespace TerminalText
