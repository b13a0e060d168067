/*
 * Reads the window program's command line into a ProgramArguments. Arguments that are not options
 * become notebooks in their given order, while -h/--help and --version end the parse at once. Qt's
 * own options are checked against two tables and passed over, together with their values, so that
 * QApplication can take them. Anything else is a usage error. HelpText and VersionText give the
 * text that is printed instead of starting the program.
 */
#include "app/ProgramArguments.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// Qt's own options (QGuiApplication, QApplication, the X11 platform). Qt takes them with one dash or two;
// these take a value, as the next argument or after "=".
constexpr std::array kQtOptionsWithValue = {
    "platform"_L1,
    "platformpluginpath"_L1,
    "platformtheme"_L1,
    "plugin"_L1,
    "qwindowgeometry"_L1,
    "geometry"_L1,
    "qwindowtitle"_L1,
    "title"_L1,
    "qwindowicon"_L1,
    "icon"_L1,
    "session"_L1,
    "display"_L1,
    "name"_L1,
    "style"_L1,
    "stylesheet"_L1,
    "qmljsdebugger"_L1,
};
// Qt options that take no value; written with "=value" they count as unknown.
constexpr std::array kQtFlags = {
    "reverse"_L1, "widgetcount"_L1, "nograb"_L1, "dograb"_L1, "sync"_L1, "testability"_L1,
};

// Starts from an empty result, so any notebooks gathered before the error are dropped.
ProgramArguments usageError(const QString& message) {
    ProgramArguments result;
    result.action = ProgramArguments::Action::UsageError;
    result.error = message;
    return result;
}

} // namespace

ProgramArguments ProgramArguments::Parse(const QStringList& arguments) {
    ProgramArguments result;
    bool onlyNotebooks = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" is a notebook, and after "--" every argument is one, even an argument like
        // "--help".
        if (onlyNotebooks || !argument.startsWith(u'-') || argument == u"-") {
            result.notebooks << argument;
            continue;
        }
        if (argument == u"--") {
            onlyNotebooks = true;
        } else if (argument == u"-h" || argument == u"--help") {
            // Returns at once, so later arguments go unchecked: "--help --bogus" gives Help, not
            // an error.
            result.action = Action::Help;
            return result;
        } else if (argument == u"--version") {
            result.action = Action::Version;
            return result;
        } else {
            // A Qt option: its name without the dashes and any "=value".
            const QStringView name = QStringView(argument).mid(argument.startsWith(u"--") ? 2 : 1);
            const qsizetype equals = name.indexOf(u'=');
            const QStringView bare = equals < 0 ? name : name.first(equals);
            const auto is = [&](QLatin1StringView option) { return bare == option; };
            if (std::any_of(kQtOptionsWithValue.begin(), kQtOptionsWithValue.end(), is)) {
                // With no "=", the value is the next argument, and ++i skips it so it is not read
                // as a notebook; "-style" as the last argument is an error.
                if (equals < 0 && ++i >= arguments.size()) {
                    return usageError(u"opcja %1 wymaga wartości"_s.arg(argument));
                }
            } else if (equals >= 0 || !std::any_of(kQtFlags.begin(), kQtFlags.end(), is)) {
                return usageError(u"nieznana opcja: %1"_s.arg(argument));
            }
        }
    }
    return result;
}

QString ProgramArguments::HelpText() {
    return u"Użycie: vellumar [OPCJE] [NOTATNIK...]\n"
           u"Notatnik kont i haseł w oknie. Każdy NOTATNIK (ścieżka pliku albo adres http://,\n"
           u"https:// lub ftp://) zostaje otwarty po starcie; notatnik, którego nie ma, jest\n"
           u"pomijany z jednym wierszem na standardowym wyjściu błędów.\n"
           u"\n"
           u"Opcje:\n"
           u"  -h, --help   ta pomoc\n"
           u"  --version    wersja programu\n"
           u"  --           dalsze argumenty to notatniki, także gdy zaczynają się od \"-\"\n"
           u"Program przyjmuje też opcje Qt, np. -style NAZWA albo -platform NAZWA.\n"
           u"\n"
           u"Pliki: $XDG_CONFIG_HOME/Quorim/vlm/Vellumar.ini (ustawienia) i VellumarTemp.ini\n"
           u"(szablony kluczy); bez XDG_CONFIG_HOME: ~/.config/Quorim/vlm/.\n"
           u"\n"
           u"Kody wyjścia: 0 gotowe, 2 błędne użycie.\n"
           u"Notatnik z terminala i ze skryptów: vellumar-cli --help. Więcej: man vellumar.\n"_s;
}

QString ProgramArguments::VersionText() {
    // The version number comes from a macro set at compile time.
    return u"Vellumar, wersja %1\n"_s.arg(QLatin1StringView(VELLUMAR_PRODUCT_VERSION));
}
