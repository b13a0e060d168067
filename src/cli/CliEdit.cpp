// vellumar-cli: the commands that change a notebook. Each reads the notebook, makes its change in memory
// and writes the notebook once, atomically, in the form it was in and with its password.
#include "cli/CliCommands.h"
#include "cli/CliNotebook.h"
#include "cli/CliTree.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/RecordContent.h"
#include "core/templates/TemplateStore.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace Cli {

namespace {

QString kindWord(int kind) {
    return kind == 1 ? QStringLiteral("katalog") : QStringLiteral("wpis");
}

QString joinPath(const QStringList& segments) {
    QStringList escaped;
    for (const QString& s : segments) {
        escaped << CliTree::EscapeSegment(s);
    }
    return escaped.join(u'/');
}

// The element the segments name, one caption per level. A caption two siblings share is refused, naming
// both, so that a change never lands on the wrong one.
pugi::xml_node resolveStrict(pugi::xml_node root, const QStringList& segments) {
    pugi::xml_node node = root;
    QStringList walked;
    for (const QString& segment : segments) {
        walked << segment;
        std::vector<CliTree::Item> matches;
        for (const CliTree::Item& item : CliTree::SortedChildren(node)) {
            if (item.caption == segment) {
                matches.push_back(item);
            }
        }
        if (matches.empty()) {
            throw Failure{kNotFound, QStringLiteral("Nie znaleziono: %1").arg(joinPath(walked))};
        }
        if (matches.size() > 1) {
            const QString path = joinPath(walked);
            throw Failure{kUsage,
                          QStringLiteral("Ścieżka niejednoznaczna: %1 (pierwszy) \"%2\" i %3 (drugi) \"%2\" "
                                         "mają tę samą nazwę; zmień nazwę jednego z nich.")
                              .arg(kindWord(matches[0].kind), path, kindWord(matches[1].kind))};
        }
        node = matches.front().element;
    }
    return node;
}

struct Target {
    NotebookDocument doc;
    Opened opened;
    QString location;
};

void open(const Args& a, Target& t) {
    t.location = a.positional.at(0);
    if (IsRemote(t.location)) {
        throw Failure{kUsage,
                      QStringLiteral("Zapis na serwer nie jest jeszcze obsługiwany: %1").arg(t.location)};
    }
    t.opened = OpenNotebook(a, t.location, t.doc);
}

} // namespace

void WriteChangedNotebook(const NotebookDocument& doc, const Opened& opened, const QString& location) {
    // The document as a reader will find it in the file (a CR LF read as LF, an empty text as no text),
    // so the check of the bytes against their reading back compares like with like.
    QByteArray plain;
    QString error;
    NotebookDocument written;
    if (!NotebookFormat::SavePlainBytes(doc, plain, &error) ||
        !NotebookFormat::LoadPlainBytes(written, std::move(plain), &error)) {
        throw Failure{kIoError, QStringLiteral("Błąd zapisu pliku:\n") + location + u'\n' + error};
    }
    WriteNotebookFile(location, NotebookBytes(written, opened.form, opened.password, location));
}

namespace {

void save(Target& t) {
    WriteChangedNotebook(t.doc, t.opened, t.location);
}

// The folder a new item goes into and the new item's caption, from its path.
std::pair<pugi::xml_node, QString> parentAndName(pugi::xml_node root, const QString& path) {
    QStringList segments = CliTree::SplitPath(path);
    if (segments.isEmpty()) {
        throw Failure{kUsage, QStringLiteral("Podaj ścieżkę z nazwą nowego elementu.")};
    }
    const QString name = segments.takeLast();
    const pugi::xml_node parent = resolveStrict(root, segments);
    if (NotebookDocument::KindIndex(parent) == 2) {
        throw Failure{kUsage, QStringLiteral("To jest wpis, nie katalog: %1").arg(joinPath(segments))};
    }
    for (const CliTree::Item& item : CliTree::SortedChildren(parent)) {
        if (item.caption == name) {
            throw Failure{kUsage,
                          QStringLiteral("Już istnieje %1 o tej nazwie: %2").arg(kindWord(item.kind), path)};
        }
    }
    return {parent, name};
}

// NAME=VALUE pairs, a value "-" read from standard input (once: it cannot be read twice).
struct RowValue {
    QString name;
    QString value;
};

// A value given as "-": the whole of standard input, without one final line break (as `echo` and a
// terminal add it).
QString standardInputValue() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        throw Failure{kIoError, QStringLiteral("Nie można czytać standardowego wejścia.")};
    }
    QByteArray bytes = in.readAll();
    if (bytes.endsWith('\n')) {
        bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
    }
    const QString value = QString::fromUtf8(bytes);
    bytes.fill('\0');
    return value;
}

QList<RowValue> rowValues(const Args& a) {
    QList<RowValue> values;
    bool stdinUsed = false;
    for (const QString& given : a.rows) {
        const qsizetype eq = given.indexOf(u'=');
        if (eq < 0) {
            throw Failure{kUsage, QStringLiteral("--row wymaga NAZWA=WARTOŚĆ: %1").arg(given)};
        }
        RowValue rv{given.left(eq), given.mid(eq + 1)};
        if (rv.value == u"-") {
            if (stdinUsed) {
                throw Failure{kUsage,
                              QStringLiteral("Tylko jedna wartość może być \"-\" (standardowe wejście).")};
            }
            stdinUsed = true;
            rv.value = standardInputValue();
        }
        values << rv;
    }
    return values;
}

// Gives each value to the next row of its name not given one yet; a name with no such row left gets a
// new row at the end.
void applyRows(QList<RecordContent::GridRow>& rows, const QList<RowValue>& values) {
    QList<bool> given(rows.size(), false);
    for (const RowValue& rv : values) {
        bool placed = false;
        for (qsizetype i = 0; i < rows.size() && !placed; ++i) {
            if (!given[i] && rows[i].name == rv.name) {
                rows[i].value = RecordContent::ToCrLf(rv.value);
                given[i] = placed = true;
            }
        }
        if (!placed) {
            rows.append({rv.name, RecordContent::ToCrLf(rv.value), RecordContent::DefaultRowHeight});
            given.append(true);
        }
    }
}

// The rows of a template from the window's template store; the built-in "Standard" when the store does
// not exist yet or lacks it.
QList<RecordContent::GridRow> templateRows(const QString& requested) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!folder.endsWith(u'/')) {
        folder += u'/';
    }
    folder += QStringLiteral("Quorim/vlm/");
    const QString name = requested.isEmpty() ? QStringLiteral("Standard") : requested;
    QList<TemplateRow> rows;
    const TemplateStore store(TemplateStore::FileNameIn(folder), RecordContent::DefaultRowHeight);
    QString stored;
    if (QFileInfo::exists(store.fileName())) {
        for (const QString& t : store.TemplateNames()) {
            if (t.compare(name, Qt::CaseInsensitive) == 0) {
                stored = t;
            }
        }
    }
    if (!stored.isEmpty()) {
        rows = store.Rows(stored);
    } else if (name == u"Standard") {
        const int base = RecordContent::DefaultRowHeight;
        rows = {{QStringLiteral("Nazwa"), base},
                {QStringLiteral("Login / hasło"), 2 * base},
                {QStringLiteral("Opis"), 6 * base}};
    } else {
        throw Failure{kNotFound, QStringLiteral("Nie ma szablonu \"%1\" (%2).").arg(name, store.fileName())};
    }
    QList<RecordContent::GridRow> grid;
    for (const TemplateRow& r : rows) {
        grid.append({r.name, QString(), r.height});
    }
    return grid;
}

} // namespace

int CmdMkdir(const Args& a) {
    NeedPositional(a, 2, 2);
    Target t;
    open(a, t);
    const auto [parent, name] = parentAndName(t.doc.RootElement(), a.positional.at(1));
    pugi::xml_node dir = pugi::xml_node(parent).append_child("Dir");
    NotebookDocument::SetAttributeText(dir, "Name", name);
    save(t);
    return kDone;
}

int CmdAdd(const Args& a) {
    NeedPositional(a, 2, 2);
    QList<RecordContent::GridRow> rows = templateRows(a.templateName);
    const QList<RowValue> values = rowValues(a);
    Target t;
    open(a, t);
    const auto [parent, name] = parentAndName(t.doc.RootElement(), a.positional.at(1));
    applyRows(rows, values);
    pugi::xml_node key = pugi::xml_node(parent).append_child("Key");
    NotebookDocument::SetAttributeText(key, "Name", name);
    RecordContent::WriteRecord(key, rows);
    save(t);
    return kDone;
}

int CmdEdit(const Args& a) {
    NeedPositional(a, 2, 2);
    if (a.rows.isEmpty() == !a.noteGiven) {
        throw Failure{kUsage,
                      QStringLiteral("Podaj --row NAZWA=WARTOŚĆ (wpis) albo --note TEKST (katalog).")};
    }
    const QList<RowValue> values = rowValues(a);
    const QString note = a.noteGiven && a.note == u"-" ? standardInputValue() : a.note;
    Target t;
    open(a, t);
    const pugi::xml_node element = resolveStrict(t.doc.RootElement(), CliTree::SplitPath(a.positional.at(1)));
    const bool record = NotebookDocument::KindIndex(element) == 2;
    if (record && a.noteGiven) {
        throw Failure{kUsage, QStringLiteral("To jest wpis: --note dotyczy katalogów (użyj --row).")};
    }
    if (!record && !a.rows.isEmpty()) {
        throw Failure{kUsage, QStringLiteral("To jest katalog: --row dotyczy wpisów (użyj --note).")};
    }
    if (record) {
        QList<RecordContent::GridRow> rows = RecordContent::ReadRecord(element);
        applyRows(rows, values);
        RecordContent::WriteRecord(element, rows);
    } else {
        NotebookDocument::SetElementText(element, RecordContent::NotesFromEditor(RecordContent::ToLf(note)));
    }
    save(t);
    return kDone;
}

int CmdMv(const Args& a) {
    NeedPositional(a, 3, 3);
    Target t;
    open(a, t);
    const pugi::xml_node root = t.doc.RootElement();
    pugi::xml_node element = resolveStrict(root, CliTree::SplitPath(a.positional.at(1)));
    pugi::xml_node target = resolveStrict(root, CliTree::SplitPath(a.positional.at(2)));
    if (element == root) {
        throw Failure{kUsage, QStringLiteral("Korzenia nie można przenieść.")};
    }
    if (NotebookDocument::KindIndex(target) == 2) {
        throw Failure{kUsage, QStringLiteral("Cel to wpis, nie katalog: %1").arg(a.positional.at(2))};
    }
    for (pugi::xml_node up = target; up; up = up.parent()) {
        if (up == element) {
            throw Failure{kUsage, QStringLiteral("Katalogu nie można przenieść do niego samego ani do jego "
                                                 "podkatalogu.")};
        }
    }
    const QString caption = NotebookDocument::AttributeText(element, "Name");
    for (const CliTree::Item& item : CliTree::SortedChildren(target)) {
        if (item.caption == caption && item.element != element) {
            throw Failure{kUsage, QStringLiteral("W %1 już jest %2 o nazwie \"%3\".")
                                      .arg(a.positional.at(2), kindWord(item.kind), caption)};
        }
    }
    // Appended as the last child, as the window's drag and drop does.
    target.append_move(element);
    save(t);
    return kDone;
}

int CmdRm(const Args& a) {
    NeedPositional(a, 2, 2);
    Target t;
    open(a, t);
    pugi::xml_node element = resolveStrict(t.doc.RootElement(), CliTree::SplitPath(a.positional.at(1)));
    if (element == t.doc.RootElement()) {
        throw Failure{kUsage, QStringLiteral("Korzenia nie można usunąć.")};
    }
    if (NotebookDocument::KindIndex(element) == 1 && !CliTree::SortedChildren(element).empty() &&
        !a.recursive) {
        throw Failure{kUsage, QStringLiteral("Katalog nie jest pusty: %1 (usuń z -r, razem z zawartością)")
                                  .arg(a.positional.at(1))};
    }
    element.parent().remove_child(element);
    save(t);
    return kDone;
}

} // namespace Cli
