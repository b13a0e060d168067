/*
 * Builds a notebook from a seeded pseudo-random sequence, so benchmarks can make large notebooks
 * that come out the same each time. GenerateNotebook resets the document and overwrites the
 * declaration's encoding. It then writes the notes of the root, makes the folder tree and deals
 * the records round-robin over the folders. Every name, sentence and password is drawn from one
 * Random in a fixed order of statements, so any change to the order of draws changes every later
 * value. GenerateNotebookBytes wraps this with the plain save and stops the program if the save
 * fails.
 */
#include "NotebookGenerator.h"

#include "core/format/NotebookFormat.h"
#include "core/notebook/NotebookDocument.h"

#include <string>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    // Each call advances the state by a fixed step and then mixes it with two multiply-shift
    // rounds and a final xor-shift.
    quint64 next() {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns the remainder of one draw divided by n, so the result lies in 0..n-1; for example,
    // below(6) gives 0 to 5. n must be positive.
    int below(int n) { return static_cast<int>(next() % quint64(n)); }
    // The array size is deduced from the reference, so only real arrays fit here. Each pick uses
    // one draw.
    template <typename T, std::size_t N> const T& pick(const T (&items)[N]) { return items[below(int(N))]; }

private:
    quint64 m_state;
};

const char* const kServices[] = {
    "Bank Pekao",        "mBank",          "Poczta Onet",    "Allegro",    "Urząd Skarbowy",
    "Przychodnia Zdrój", "Księgarnia Żak", "Forum Gęśla",    "Sklep Łąka", "Biblioteka Miejska",
    "Operator Świat",    "Kino Świt",      "Zakład Energii", "Wodociągi",  "Ubezpieczenia Źródło",
};
const char* const kFirstNames[] = {"jan",    "anna",      "łukasz", "zofia",
                                   "michał", "agnieszka", "paweł",  "żaneta"};
const char* const kLastNames[] = {"kowalski", "nowak",       "wiśniewska", "wójcik",
                                  "kamińska", "lewandowski", "zieliński",  "szymańska"};
const char* const kWords[] = {"konto",      "główne",  "hasło",    "zmienione", "w",       "zeszłym",
                              "miesiącu",   "dostęp",  "przez",    "aplikację", "mobilną", "pytanie",
                              "pomocnicze", "źródło",  "żółty",    "gęś",       "ćma",     "ślimak",
                              "numer",      "klienta", "zapisany", "na",        "kartce",  "w",
                              "szufladzie", "PIN",     "do",       "karty"};
const char* const kFolderNames[] = {"Bankowość", "Poczta", "Zakupy", "Urzędy", "Zdrowie", "Praca",
                                    "Rozrywka",  "Media",  "Dom",    "Szkoła", "Podróże", "Różne"};
const char kPasswordChars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!@#%&*ąęłńóśźż";

// Joins `words` drawn words with single spaces and adds a full stop. With words = 0 the result is
// just ".".
std::string sentence(Random& random, int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += random.pick(kWords);
    }
    text += '.';
    if (!text.empty()) {
        // Only an ASCII lower-case first byte is raised to upper case; a sentence starting
        // "źródło" keeps its lower-case letter.
        text[0] = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
    }
    return text;
}

std::string password(Random& random) {
    // Walk the UTF-8 table by characters, so Polish letters stay whole.
    static const std::vector<std::string> chars = [] {
        std::vector<std::string> list;
        const std::string all = kPasswordChars;
        for (std::size_t i = 0; i < all.size();) {
            // A byte with its high bit set is taken as the start of a two-byte sequence, which
            // matches every non-ASCII letter in the table.
            const std::size_t n = (static_cast<unsigned char>(all[i]) & 0x80) ? 2 : 1;
            list.push_back(all.substr(i, n));
            i += n;
        }
        return list;
    }();
    std::string text;
    // Gives 10 to 15 characters; the byte length is larger when Polish letters are drawn.
    const int length = 10 + random.below(6);
    for (int i = 0; i < length; ++i) {
        text += chars[std::size_t(random.below(int(chars.size())))];
    }
    return text;
}

void addRow(pugi::xml_node key, const char* name, int height, const std::string& value) {
    pugi::xml_node row = key.append_child("Row");
    row.append_attribute("Name").set_value(name);
    row.append_attribute("Height").set_value(height);
    row.append_child(pugi::node_pcdata).set_value(value.c_str());
}

// `number` is the 1-based record index, so record 7 gets an account number of 100007 and a key
// name such as "mBank 7".
void addRecord(pugi::xml_node folder, Random& random, int number) {
    const std::string service = random.pick(kServices);
    pugi::xml_node key = folder.append_child("Key");
    key.append_attribute("Name").set_value((service + " " + std::to_string(number)).c_str());
    addRow(key, "Nazwa", 30, service + " – konto " + std::to_string(100000 + number));
    // One draw per statement: the order of operands within an expression differs between compilers, and
    // the notebook must be the same whichever built it.
    const int number2 = random.below(100);
    // The last name is drawn before the first name, even though the login puts the first name
    // first; swapping these lines would change every notebook.
    const std::string lastName = random.pick(kLastNames);
    const std::string firstName = random.pick(kFirstNames);
    const std::string login = firstName + "." + lastName + std::to_string(number2);
    addRow(key, "Login / hasło", 30, login + " / " + password(random));
    // The second line of the description (1 to 3 words) is drawn before the first (2 to 4 words).
    const std::string second = sentence(random, 1 + random.below(3));
    const std::string first = sentence(random, 2 + random.below(3));
    addRow(key, "Opis", 45, first + "\n" + second);
}

// Three sentences of 6, 8 and 5 words, drawn last to first, become one text node joined by
// newlines. Because it is called before any child is added, the text comes before the folder's
// other children.
void setNotes(pugi::xml_node folder, Random& random) {
    const std::string third = sentence(random, 5);
    const std::string second = sentence(random, 8);
    const std::string first = sentence(random, 6);
    folder.append_child(pugi::node_pcdata).set_value((first + "\n" + second + "\n" + third).c_str());
}

} // namespace

void GenerateNotebook(NotebookDocument& doc, const NotebookGeneratorOptions& options) {
    doc.NewNotebook();
    pugi::xml_document& xml = doc.Doc();
    // Takes the document's first child to be the declaration and replaces its encoding with the
    // one from the options.
    xml.first_child().attribute("encoding").set_value(options.encoding.toUtf8().constData());
    Random random(options.seed);

    pugi::xml_node root = doc.RootElement();
    setNotes(root, random);
    // The root comes first, then each top folder followed by its own subfolders: 1 + topFolders ×
    // (1 + subFolders) folders, which is 221 with the defaults.
    std::vector<pugi::xml_node> folders{root};
    for (int t = 0; t < options.topFolders; ++t) {
        pugi::xml_node top = root.append_child("Dir");
        top.append_attribute("Name").set_value(
            (std::string(kFolderNames[t % std::size(kFolderNames)]) + " " + std::to_string(t + 1)).c_str());
        setNotes(top, random);
        folders.push_back(top);
        for (int s = 0; s < options.subFolders; ++s) {
            pugi::xml_node sub = top.append_child("Dir");
            sub.append_attribute("Name").set_value(("Podkatalog " + std::to_string(s + 1)).c_str());
            setNotes(sub, random);
            folders.push_back(sub);
        }
    }
    // Record r goes to folders[r % size]. With 1000 records over 221 folders, the first 116
    // folders get 5 records each and the rest get 4.
    for (int r = 0; r < options.records; ++r) {
        addRecord(folders[std::size_t(r) % folders.size()], random, r + 1);
    }
}

QByteArray GenerateNotebookBytes(const NotebookGeneratorOptions& options) {
    NotebookDocument doc;
    GenerateNotebook(doc, options);
    QByteArray bytes;
    QString error;
    if (!NotebookFormat::SavePlainBytes(doc, bytes, &error)) {
        // qFatal stops the program, so callers only ever get saved bytes.
        qFatal("GenerateNotebookBytes: %s", qPrintable(error));
    }
    return bytes;
}
