/*
 * Turns the words of vellumar-cli's command line into an `Args` value and holds the general and
 * per-command help texts. `ParseArgs` walks the words once, left to right: the first word that is
 * not an option becomes the command and later ones become positional arguments, while options
 * either set a flag or take the next word as their value. Every bad or unknown option ends parsing
 * at once with a `Failure` carrying `kUsage`. The help texts are fixed strings that other code
 * prints as they are.
 */
#include "cli/CliArgs.h"

namespace Cli {

namespace {

// Reads a descriptor number given after --password-fd or --new-password-fd; "5" gives 5, while
// "abc" or "-1" throw a usage failure.
int parseFd(const QString& text) {
    bool ok = false;
    const int fd = text.toInt(&ok);
    // Refusing negatives keeps -1, the value `Args` uses for "no descriptor given", from ever
    // being chosen on the command line.
    if (!ok || fd < 0) {
        throw Failure{kUsage, QStringLiteral("Błędny numer deskryptora: %1").arg(text)};
    }
    return fd;
}

} // namespace

// The exit codes listed near its end match the `Exit` values in CliArgs.h, 0 for kDone through 4
// for kIoError.
const char* const GeneralHelp =
    "Użycie: vellumar-cli POLECENIE NOTATNIK [ARGUMENTY] [OPCJE]\n"
    "\n"
    "Polecenia:\n"
    "  ls NOTATNIK [ŚCIEŻKA]        drzewo katalogów i wpisów (-R: wszystkie poziomy)\n"
    "  show NOTATNIK ŚCIEŻKA        wiersze wpisu albo notatki katalogu (-a WIERSZ: sama wartość)\n"
    "  search NOTATNIK TEKST        katalogi, których notatki zawierają tekst (--records: także wpisy)\n"
    "  export NOTATNIK [-o PLIK]    tekst \"Eksportuj wszystko\" (UTF-16 LE z BOM, CR LF; --utf8)\n"
    "                               albo --format keepass-xml|csv\n"
    "  import NOTATNIK PLIK         wpisy z KeePass 2 XML albo CSV do nowego katalogu\n"
    "  mkdir NOTATNIK ŚCIEŻKA       nowy katalog\n"
    "  add NOTATNIK ŚCIEŻKA         nowy wpis z wierszami szablonu (--template, --row NAZWA=WARTOŚĆ)\n"
    "  edit NOTATNIK ŚCIEŻKA        wartości wierszy wpisu (--row) albo notatki katalogu (--note)\n"
    "  mv NOTATNIK ŚCIEŻKA CEL      przeniesienie katalogu albo wpisu do katalogu CEL\n"
    "  rm NOTATNIK ŚCIEŻKA          usunięcie wpisu albo katalogu (-r: z zawartością)\n"
    "  convert NOTATNIK --to plain|protected|strong (-o PLIK | --in-place)\n"
    "  passwd NOTATNIK              zmiana hasła notatnika chronionego\n"
    "  new NOTATNIK                 nowy, pusty notatnik\n"
    "  help [POLECENIE]             ta pomoc albo pomoc polecenia\n"
    "\n"
    "Postać protected (zgodna ze starszymi wersjami) tylko ukrywa tekst: każdy, kto ma plik, odczyta go\n"
    "bez hasła; postać strong naprawdę go szyfruje.\n"
    "\n"
    "NOTATNIK to zwykły plik (nie potok ani urządzenie) albo adres http://, https:// lub ftp://\n"
    "(tylko do odczytu).\n"
    "ŚCIEŻKA to nazwy spod korzenia połączone \"/\"; \"/\" w nazwie zapisuje się \"\\/\", \"\\\" jako "
    "\"\\\\\".\n"
    "Hasło: z terminala (bez echa), z deskryptora --password-fd N albo ze zmiennej VELLUMAR_PASSWORD;\n"
    "nowe hasło: z terminala, --new-password-fd N albo VELLUMAR_NEW_PASSWORD. Nigdy z argumentu.\n"
    "Z deskryptora czytany jest jeden wiersz, najwyżej 4 KiB.\n"
    "Na terminalu znaki sterujące z notatnika są pokazane jako \\r i \\uXXXX, a \"\\\" jako \"\\\\\";\n"
    "do potoku i pliku tekst idzie bez zmian.\n"
    "\n"
    "Kody wyjścia: 0 gotowe, 1 nie znaleziono, 2 błędne użycie, 3 błędne hasło lub uszkodzony plik,\n"
    "4 błąd wejścia/wyjścia. Pomoc polecenia: vellumar-cli help POLECENIE. Wersja: --version\n";

const std::map<QString, const char*>& CommandHelp() {
    // A function-local static map is built on the first call, with thread-safe initialisation, and
    // the same map is returned on every later call. Lookups by command name are exact and
    // case-sensitive, so "LS" finds nothing.
    static const std::map<QString, const char*> help = {
        {QStringLiteral("ls"), "Użycie: vellumar-cli ls NOTATNIK [ŚCIEŻKA] [-R] [--json]\n"
                               "Pokazuje katalogi (z \"/\" na końcu) i wpisy pod ŚCIEŻKĄ (domyślnie pod\n"
                               "korzeniem) w kolejności drzewa okna, z wcięciem dwóch spacji na poziom.\n"
                               "  -R        wszystkie poziomy\n"
                               "  --json    tablica obiektów {name, kind, path[, children]}\n"},
        {QStringLiteral("show"),
         "Użycie: vellumar-cli show NOTATNIK ŚCIEŻKA [-a WIERSZ] [--json]\n"
         "Wpis: jeden wiersz \"Nazwa: wartość\" na wiersz wpisu; dalsze linie\n"
         "wartości są wcięte. Katalog (albo \"/\": korzeń): jego notatki.\n"
         "  -a WIERSZ  tylko wartość pierwszego wiersza o tej nazwie (dla skryptów)\n"},
        {QStringLiteral("search"), "Użycie: vellumar-cli search NOTATNIK TEKST [--records] [--json]\n"
                                   "Ścieżki katalogów, których notatki zawierają TEKST (wielkość liter bez\n"
                                   "znaczenia), po jednej w wierszu; korzeń to \"/\".\n"
                                   "  --records  także wpisy, których wartości wierszy zawierają TEKST\n"
                                   "Kod 1, gdy nic nie znaleziono.\n"},
        {QStringLiteral("export"),
         "Użycie: vellumar-cli export NOTATNIK [--format text|keepass-xml|csv] [-o PLIK] [--utf8]\n"
         "Cały notatnik na standardowe wyjście albo do PLIKU.\n"
         "  --format text         (domyślnie) tekst jak \"Eksportuj wszystko\": UTF-16 LE z BOM i CR LF\n"
         "  --utf8                tekst w UTF-8 z LF, dla terminala\n"
         "  --format keepass-xml  KeePass 2 XML (do zaimportowania w menedżerze haseł)\n"
         "  --format csv          CSV w kolumnach \"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\n"
         "                        \"Notes\",\"TOTP\"; ile wierszy się nie zmieściło, mówi\n"
         "                        standardowe wyjście błędów\n"
         "Plik KeePass XML i CSV zawiera wszystkie hasła jawnym tekstem; zapisywany jest\n"
         "atomowo, z prawami tylko dla właściciela.\n"},
        {QStringLiteral("import"),
         "Użycie: vellumar-cli import NOTATNIK PLIK [--format keepass-xml|csv]\n"
         "Dodaje wpisy z PLIKU (\"-\": standardowe wejście) w nowym katalogu \"Import z PLIK\"\n"
         "pod korzeniem, więc nic, co już jest w notatniku, się nie zmienia; zapisuje notatnik\n"
         "w tej samej postaci i z tym samym hasłem. Format rozpoznawany z treści, gdy nie podany.\n"
         "Podsumowanie (co pominięto: historia, załączniki, ikony, ...) na standardowe\n"
         "wyjście błędów. Plik z błędem nie zmienia niczego (kod 3).\n"},
        {QStringLiteral("mkdir"), "Użycie: vellumar-cli mkdir NOTATNIK ŚCIEŻKA\n"
                                  "Nowy katalog; jego katalog nadrzędny musi istnieć.\n"},
        {QStringLiteral("add"),
         "Użycie: vellumar-cli add NOTATNIK ŚCIEŻKA [--template NAZWA] [--row NAZWA=WARTOŚĆ ...]\n"
         "Nowy wpis z wierszami szablonu (domyślnie \"Standard\"), jak \"Dodaj wpis\" okna.\n"
         "--row nadaje wartość kolejnemu wierszowi o tej nazwie albo dodaje wiersz na końcu.\n"
         "WARTOŚĆ \"-\" czyta się ze standardowego wejścia (hasła nie stoją wtedy w argumentach).\n"},
        {QStringLiteral("edit"),
         "Użycie: vellumar-cli edit NOTATNIK ŚCIEŻKA (--row NAZWA=WARTOŚĆ ... | --note TEKST)\n"
         "Wpis: nowe wartości wierszy (wiersza, którego nie ma, dodaje się na końcu).\n"
         "Katalog (\"/\": korzeń): nowe notatki. Wartość \"-\" ze standardowego wejścia.\n"},
        {QStringLiteral("mv"), "Użycie: vellumar-cli mv NOTATNIK ŚCIEŻKA CEL\n"
                               "Przenosi katalog albo wpis do katalogu CEL (\"/\": korzeń).\n"},
        {QStringLiteral("rm"), "Użycie: vellumar-cli rm NOTATNIK ŚCIEŻKA [-r]\n"
                               "Usuwa wpis albo pusty katalog; katalog z zawartością tylko z -r.\n"},
        {QStringLiteral("help"), "Użycie: vellumar-cli help [POLECENIE]\n"
                                 "Pomoc ogólna albo pomoc polecenia.\n"},
        {QStringLiteral("convert"),
         "Użycie: vellumar-cli convert NOTATNIK --to plain|protected|strong\n"
         "                          (-o PLIK | --in-place)\n"
         "Zapisuje notatnik w innej postaci: plain (XML), protected (zgodna ze\n"
         "starszymi wersjami), strong (silne szyfrowanie). Zapis jest atomowy i\n"
         "sprawdzany odczytem. Hasło postaci chronionej: nowe hasło, jeśli podane,\n"
         "inaczej dotychczasowe, inaczej pytanie o nowe.\n"},
        {QStringLiteral("passwd"), "Użycie: vellumar-cli passwd NOTATNIK\n"
                                   "Zmienia hasło notatnika w postaci protected albo strong, w tej samej\n"
                                   "postaci. Nowe hasło z terminala (dwa razy), --new-password-fd N albo\n"
                                   "VELLUMAR_NEW_PASSWORD.\n"},
        {QStringLiteral("new"), "Użycie: vellumar-cli new NOTATNIK [--to plain|protected|strong]\n"
                                "Zapisuje nowy, pusty notatnik (korzeń \"Moje wpisy\") tak jak polecenie\n"
                                "\"Nowy\" okna; nie zastępuje istniejącego pliku i nie pisze przez\n"
                                "dowiązanie symboliczne.\n"},
    };
    return help;
}

// Parsing starts at index 1 because `argv` still holds the program's name at index 0.
Args ParseArgs(const QStringList& argv) {
    Args a;
    // Becomes true after a bare "--"; from then on every word counts as positional, even one that
    // starts with '-'.
    bool onlyPositional = false;
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString& arg = argv.at(i);
        // Takes the option's value by advancing `i`, so the loop does not read the value again as
        // an option. For ["vellumar-cli", "ls", "-o"], `i` is 2 and 2 + 1 >= 3, so it throws
        // "Opcja -o wymaga wartości."
        const auto value = [&](const QString& name) {
            if (i + 1 >= argv.size()) {
                throw Failure{kUsage, QStringLiteral("Opcja %1 wymaga wartości.").arg(name)};
            }
            return argv.at(++i);
        };
        // A lone "-" is kept as a positional word (import reads standard input for it). For
        // ["vellumar-cli", "rm", "nb", "--", "-x"], "-x" becomes a positional argument instead of
        // an unknown option.
        if (onlyPositional || !arg.startsWith(u'-') || arg == u"-") {
            // The command is the first non-option word wherever it stands, so "-R ls nb" and "ls
            // nb -R" both give command "ls".
            if (a.command.isEmpty()) {
                a.command = arg;
            } else {
                a.positional << arg;
            }
        } else if (arg == u"--") {
            // The "--" marker itself is stored nowhere.
            onlyPositional = true;
        } else if (arg == u"-h" || arg == u"--help") {
            a.help = true;
        } else if (arg == u"--version") {
            a.version = true;
        } else if (arg == u"-R" || arg == u"-r" || arg == u"--recursive") {
            a.recursive = true;
        } else if (arg == u"--json") {
            a.json = true;
        } else if (arg == u"--records") {
            a.records = true;
        } else if (arg == u"--utf8") {
            a.utf8 = true;
        } else if (arg == u"--in-place") {
            a.inPlace = true;
        } else if (arg == u"-o" || arg == u"--output") {
            // The next word is taken as it stands, even when it starts with '-', so "-o --json"
            // writes to a file named "--json".
            a.output = value(arg);
        } else if (arg == u"--to") {
            a.to = value(arg);
        } else if (arg == u"--format") {
            a.format = value(arg);
        } else if (arg == u"--template") {
            a.templateName = value(arg);
        } else if (arg == u"--row") {
            // Each --row is appended, so repeated rows keep their command-line order; later code
            // assigns them to rows in that order.
            a.rows << value(arg);
        } else if (arg == u"--note") {
            a.note = value(arg);
            // `noteGiven` separates an explicit empty note (--note "") from no --note at all,
            // which an empty `note` alone could not show.
            a.noteGiven = true;
        } else if (arg == u"-a" || arg == u"--attribute") {
            a.attribute = value(arg);
        } else if (arg == u"--password-fd") {
            // A bad number throws here, before any later word is looked at.
            a.passwordFd = parseFd(value(arg));
        } else if (arg == u"--new-password-fd") {
            a.newPasswordFd = parseFd(value(arg));
        } else if (arg.startsWith(QStringLiteral("--password")) ||
                   arg.startsWith(QStringLiteral("--new-password"))) {
            throw Failure{kUsage,
                          QStringLiteral("Hasła nie podaje się w argumencie (widać je na liście procesów): "
                                         "użyj terminala, --password-fd N albo VELLUMAR_PASSWORD.")};
        } else {
            // Any other word that starts with '-' ends parsing; options are not combined, so "-Rr"
            // is unknown.
            throw Failure{kUsage, QStringLiteral("Nieznana opcja: %1").arg(arg)};
        }
    }
    // Every field not set by an option keeps its default from `Args`: false, an empty string, an
    // empty list or -1.
    return a;
}

} // namespace Cli
