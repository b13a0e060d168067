/*
 * Rewrites text bound for a terminal, turning line-moving and bidirectional control characters
 * into visible backslash escapes while leaving ordinary text, line feeds and tabs alone.
 * StdoutIsTerminal tells callers whether to apply it.
 */
#include "cli/TerminalText.h"

#include <unistd.h>

namespace TerminalText {

namespace {

bool IsActedOn(char16_t c) {
    // These are the C0 controls, DEL and the C1 controls, and the bidirectional marks, separators,
    // embeddings, overrides and isolates.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString Escape(const QString& text, bool escapeBackslash) {
    QString out;
    out.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // Line feed and tab are tested first, because otherwise they would match the below-0x20
        // rule.
        if (c == u'\n' || c == u'\t') {
            out += qc;
        } else if (c == u'\\' && escapeBackslash) {
            out += QStringLiteral("\\\\");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else if (IsActedOn(c)) {
            out += QStringLiteral("\\u") + QStringLiteral("%1").arg(int(c), 4, 16, QLatin1Char('0'));
        } else {
            out += qc;
        }
    }
    return out;
}

bool StdoutIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

} // namespace TerminalText
