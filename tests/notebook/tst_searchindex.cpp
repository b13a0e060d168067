// The search over the index against a plain walk written here: random notebooks (Polish letters, case,
// line breaks, records with text of their own, equal captions), random search texts, random starting
// items in both directions, before and after random changes told to the index the way the program tells
// it. Both must find the same item every time.
#include <QRandomGenerator>
#include <QTest>

#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookTreeModel.h"
#include "core/notebook/SearchIndex.h"
#include "core/search/NotebookSearch.h"

#include <algorithm>
#include <cstring>
#include <vector>

using NotebookSearch::Direction;

namespace {

const QString kPieces[] = {
    QStringLiteral("bank"),  QStringLiteral("Bank"),     QStringLiteral("BANK"), QStringLiteral("łódź"),
    QStringLiteral("ŁÓDŹ"),  QStringLiteral("Żółć"),     QStringLiteral("gęś"),  QStringLiteral("\n"),
    QStringLiteral("\r\n"),  QStringLiteral(" "),        QStringLiteral("ab"),   QStringLiteral("a"),
    QStringLiteral("İstan"), QStringLiteral("straße"),   QStringLiteral("ΣΑΣ"),  QStringLiteral("x"),
    QStringLiteral("Ab\nC"), QStringLiteral("hasło 12"), QStringLiteral("ą"),    QStringLiteral("Ą"),
};
const QString kCaptions[] = {QStringLiteral("alfa"), QStringLiteral("Alfa"), QStringLiteral("beta"),
                             QStringLiteral("Łódź"), QStringLiteral("zeta"), QStringLiteral("Ćma"),
                             QStringLiteral(""),     QStringLiteral("ąb")};

QString randomText(QRandomGenerator& random, int maxPieces) {
    QString text;
    const int pieces = int(random.bounded(maxPieces + 1));
    for (int i = 0; i < pieces; ++i) {
        text += kPieces[random.bounded(int(std::size(kPieces)))];
    }
    return text;
}

bool isTreeElement(pugi::xml_node node) {
    return node.type() == pugi::node_element &&
           (std::strcmp(node.name(), "Dir") == 0 || std::strcmp(node.name(), "Key") == 0);
}

void addText(pugi::xml_node element, const QString& text) {
    element.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
}

// A random subtree: folders with notes, records with rows and sometimes text of their own (now and then
// more than one text child, of which the last counts), unknown elements, a folder nested in a record.
void fill(pugi::xml_node parent, QRandomGenerator& random, int depth, int& budget) {
    if (random.bounded(3) != 0) {
        addText(parent, randomText(random, 4));
    }
    while (budget > 0 && random.bounded(depth + 2) < 2) {
        --budget;
        const int what = int(random.bounded(10));
        if (what < 4) {
            pugi::xml_node dir = parent.append_child("Dir");
            NotebookDocument::SetAttributeText(dir, "Name",
                                               kCaptions[random.bounded(int(std::size(kCaptions)))]);
            fill(dir, random, depth + 1, budget);
        } else if (what < 9) {
            pugi::xml_node key = parent.append_child("Key");
            NotebookDocument::SetAttributeText(key, "Name",
                                               kCaptions[random.bounded(int(std::size(kCaptions)))]);
            if (random.bounded(3) == 0) {
                addText(key, randomText(random, 3));
            }
            for (int r = int(random.bounded(3)); r > 0; --r) {
                pugi::xml_node row = key.append_child("Row");
                NotebookDocument::SetAttributeText(row, "Name", QStringLiteral("Opis"));
                addText(row, randomText(random, 3)); // rows are never searched
            }
            if (random.bounded(4) == 0) {
                addText(key, randomText(random, 3));
            }
            if (random.bounded(12) == 0) {
                pugi::xml_node nested = key.append_child("Dir");
                NotebookDocument::SetAttributeText(nested, "Name", QStringLiteral("w rekordzie"));
                addText(nested, randomText(random, 3));
            }
        } else {
            pugi::xml_node other = parent.append_child("Inny");
            addText(other, randomText(random, 3)); // never shown, never searched
        }
    }
}

// The reference: every item in the tree's shown order (made levels as the model holds them, the others
// sorted as the model will sort them), then a plain look at each item's own text.
void shownOrder(const NotebookTreeModel& model, const QModelIndex& index, pugi::xml_node element,
                std::vector<pugi::xml_node>& out) {
    out.push_back(element);
    if (index.isValid() && model.ChildrenMade(index)) {
        for (int r = 0; r < model.rowCount(index); ++r) {
            const QModelIndex child = model.index(r, 0, index);
            shownOrder(model, child, model.Element(child), out);
        }
        return;
    }
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (isTreeElement(child)) {
            children.push_back(child);
        }
    }
    std::stable_sort(children.begin(), children.end(), [](pugi::xml_node a, pugi::xml_node b) {
        return NotebookTreeModel::Compare(
                   NotebookDocument::KindIndex(a), NotebookDocument::AttributeText(a, "Name"),
                   NotebookDocument::KindIndex(b), NotebookDocument::AttributeText(b, "Name")) < 0;
    });
    for (pugi::xml_node child : children) {
        shownOrder(model, {}, child, out);
    }
}

pugi::xml_node referenceFind(const NotebookTreeModel& model, pugi::xml_node current, const QString& needle,
                             Direction direction) {
    std::vector<pugi::xml_node> order;
    shownOrder(model, model.RootIndex(), model.Element(model.RootIndex()), order);
    const auto at = std::find(order.begin(), order.end(), current);
    if (at == order.end() || needle.isEmpty()) {
        return {};
    }
    const QString lower = needle.toLower();
    const auto holds = [&](pugi::xml_node e) {
        return NotebookDocument::ElementText(e).toLower().contains(lower);
    };
    if (direction == Direction::Down) {
        const auto found = std::find_if(at + 1, order.end(), holds);
        return found == order.end() ? pugi::xml_node() : *found;
    }
    const auto found = std::find_if(std::make_reverse_iterator(at), order.rend(), holds);
    return found == order.rend() ? pugi::xml_node() : *found;
}

// A search text: mostly a piece of some item's text (across line breaks too) in another letter case,
// sometimes made up.
QString randomNeedle(QRandomGenerator& random, const std::vector<pugi::xml_node>& items) {
    if (random.bounded(5) == 0 || items.empty()) {
        return randomText(random, 2) + (random.bounded(2) ? QStringLiteral("q") : QString());
    }
    const QString text = NotebookDocument::ElementText(items[random.bounded(int(items.size()))]);
    if (text.isEmpty()) {
        return QStringLiteral("ą");
    }
    const int from = int(random.bounded(int(text.size())));
    QString needle = text.mid(from, 1 + int(random.bounded(6)));
    for (QChar& c : needle) {
        if (random.bounded(3) == 0) {
            c = c.isUpper() ? c.toLower() : c.toUpper();
        }
    }
    return needle;
}

QString describe(pugi::xml_node e) {
    return e ? QStringLiteral("<%1 %2>%3")
                   .arg(QString::fromUtf8(e.name()), NotebookDocument::AttributeText(e, "Name"),
                        NotebookDocument::ElementText(e))
             : QStringLiteral("(nothing)");
}

} // namespace

class TestSearchIndex : public QObject {
    Q_OBJECT

private slots:
    void sameHitsAsAPlainWalk_data();
    void sameHitsAsAPlainWalk();
    void scanOfAnOlderSnapshot();
    void foldedAsToLowerFolds_data();
    void foldedAsToLowerFolds();
    void buildInSlicesStartsAgainOnChange();
};

void TestSearchIndex::sameHitsAsAPlainWalk_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("compactOften");
    for (quint32 seed = 1; seed <= 24; ++seed) {
        QTest::addRow("seed %u", seed) << seed << bool(seed % 3 == 0);
    }
}

void TestSearchIndex::sameHitsAsAPlainWalk() {
    QFETCH(quint32, seed);
    QFETCH(bool, compactOften);
    QRandomGenerator random(seed);
    NotebookDocument doc;
    doc.NewNotebook();
    int budget = 30 + int(random.bounded(120));
    fill(doc.RootElement(), random, 0, budget);
    NotebookTreeModel model;
    model.Reset(doc.RootElement());
    if (compactOften) {
        model.Index().SetCompactAfter(1);
    }

    for (int round = 0; round < 60; ++round) {
        std::vector<pugi::xml_node> items;
        shownOrder(model, model.RootIndex(), model.Element(model.RootIndex()), items);

        // Searches from random items, each as the program makes them: the current item is made.
        for (int s = 0; s < 6; ++s) {
            const pugi::xml_node from = items[random.bounded(int(items.size()))];
            const QModelIndex current = model.IndexOfElement(from);
            QVERIFY(current.isValid());
            const QString needle = randomNeedle(random, items);
            for (const Direction direction : {Direction::Down, Direction::Up}) {
                const pugi::xml_node expected = referenceFind(model, from, needle, direction);
                const pugi::xml_node found = NotebookSearch::FindInTree(model, current, needle, direction);
                if (found != expected) {
                    qWarning() << "round" << round << "from" << describe(from) << "needle" << needle
                               << (direction == Direction::Down ? "down" : "up");
                    QCOMPARE(describe(found), describe(expected));
                }
                QCOMPARE(found, expected);
            }
        }

        // A change, told the way the program tells it.
        pugi::xml_node target = items[random.bounded(int(items.size()))];
        const QModelIndex item = model.IndexOfElement(target);
        switch (random.bounded(6)) {
        case 0:
        case 1: // notes or a record's own text edited
            NotebookDocument::SetElementText(target, randomText(random, 4));
            model.Index().TextChanged(target);
            break;
        case 2: // an item deleted, with everything below it
            if (model.parent(item).isValid()) {
                model.RemoveItem(item);
            }
            break;
        case 3: { // a record written back from the grid: its children replaced by rows
            if (NotebookDocument::KindIndex(target) == 2) {
                model.Index().ChildrenReplacing(target);
                target.remove_children();
                pugi::xml_node row = target.append_child("Row");
                addText(row, randomText(random, 2));
                model.Index().TextChanged(target);
                model.DropChildItems(item);
            }
            break;
        }
        case 4: { // an item moved under another folder
            const pugi::xml_node to = items[random.bounded(int(items.size()))];
            const QModelIndex destination = model.IndexOfElement(to);
            if (model.Kind(destination) < 2 && !model.IsSelfOrInside(destination, item)) {
                model.MoveItem(item, destination);
            }
            break;
        }
        default: { // a new folder, with notes
            if (model.Kind(item) < 2) {
                const QModelIndex added = model.AppendChild(item, "Dir", kCaptions[random.bounded(8)]);
                NotebookDocument::SetElementText(model.Element(added), randomText(random, 3));
                model.Index().TextChanged(model.Element(added));
            }
            break;
        }
        }
        if (random.bounded(2)) {
            model.SortTree();
        }
    }
}

// A scan of a snapshot taken before changes resolves, after them, to what a fresh scan finds.
void TestSearchIndex::scanOfAnOlderSnapshot() {
    NotebookDocument doc;
    const QByteArray xml = "<Root Name=\"r\">bank<Dir Name=\"a\">BANK a</Dir><Dir Name=\"b\">nic</Dir>"
                           "<Key Name=\"k\">Bank rekordu<Row Name=\"Opis\">bank w wierszu</Row></Key></Root>";
    QVERIFY(doc.LoadFromBuffer(xml.constData(), std::size_t(xml.size())));
    NotebookTreeModel model;
    model.Reset(doc.RootElement());
    SearchIndex& index = model.Index();
    index.Build();
    const QString needle = SearchIndex::FoldNeedle(QStringLiteral("Bank"));
    const SearchIndex::Snapshot snapshot = index.TakeSnapshot();

    const pugi::xml_node a = doc.RootElement().child("Dir");
    const pugi::xml_node b = a.next_sibling("Dir");
    NotebookDocument::SetElementText(a, QStringLiteral("już nie"));
    index.TextChanged(a);
    NotebookDocument::SetElementText(b, QStringLiteral("teraz bank"));
    index.TextChanged(b);

    const std::vector<SearchIndex::Hit> hits = SearchIndex::Scan(snapshot, needle);
    QCOMPARE(hits.size(), std::size_t(3)); // the root, "a" and the record, as they were
    bool stale = true;
    std::vector<pugi::xml_node> found = index.Resolve(snapshot, hits, needle, &stale);
    QVERIFY(!stale);
    std::vector<pugi::xml_node> fresh = index.Find(QStringLiteral("bank"));
    const auto byPointer = [](pugi::xml_node x, pugi::xml_node y) {
        return x.internal_object() < y.internal_object();
    };
    std::sort(found.begin(), found.end(), byPointer);
    std::sort(fresh.begin(), fresh.end(), byPointer);
    QCOMPARE(found, fresh);
    QCOMPARE(fresh.size(), std::size_t(3)); // the root, "b" and the record
    QVERIFY(std::find(fresh.begin(), fresh.end(), a) == fresh.end());

    // After a compaction the old snapshot's positions mean nothing: the caller is told to scan again.
    index.SetCompactAfter(1);
    // (more dead than alive now)
    NotebookDocument::SetElementText(doc.RootElement(), QString());
    index.TextChanged(doc.RootElement());
    NotebookDocument::SetElementText(b, QString());
    index.TextChanged(b);
    QCOMPARE(index.DeadUnits(), qsizetype(0));
    index.Resolve(snapshot, hits, needle, &stale);
    QVERIFY(stale);
    QCOMPARE(index.Find(QStringLiteral("bank")), std::vector<pugi::xml_node>{doc.RootElement().child("Key")});

    // A cancelled scan stops.
    std::atomic<bool> cancel{true};
    QVERIFY(SearchIndex::Scan(index.TakeSnapshot(), needle, &cancel).empty());
}

void TestSearchIndex::foldedAsToLowerFolds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("found");
    QTest::newRow("Polish capitals") << "MIASTO ŁÓDŹ"
                                     << "łódź" << true;
    QTest::newRow("ASCII only") << "Konto GŁÓWNE"
                                << "konto g" << true;
    // toLower maps İ to "i" and a combining dot: two units, found as such.
    QTest::newRow("dotted capital I grows") << "İstanbul" << QString::fromUtf8("i\u0307stan") << true;
    QTest::newRow("final sigma is not folded to sigma") << "ΟΔΟΣ"
                                                        << "οδος" << false;
    QTest::newRow("sharp s stays one letter") << "STRASSE"
                                              << "straße" << false;
    QTest::newRow("across a line break") << "jeden\r\ndwa"
                                         << "DEN\r\nDW" << true;
    QTest::newRow("never from one item into the next") << "bank"
                                                       << "bankbank" << false;
    QTest::newRow("U+0000 in the search text") << "bank" << QString::fromUtf16(u"ba\0nk", 5) << false;
}

// Whatever QString::toLower does to both texts, the index does too.
void TestSearchIndex::foldedAsToLowerFolds() {
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(bool, found);
    NotebookDocument doc;
    doc.NewNotebook();
    NotebookDocument::SetElementText(doc.RootElement(), text);
    pugi::xml_node dir = doc.RootElement().append_child("Dir");
    NotebookDocument::SetElementText(dir, text);
    SearchIndex index;
    index.Reset(doc.RootElement());
    const bool byToLower = !needle.contains(QChar(0)) && text.toLower().contains(needle.toLower());
    QCOMPARE(byToLower, found);
    QCOMPARE(!index.Find(needle).empty(), found);
}

// A build in slices picks up what changed meanwhile, by starting again.
void TestSearchIndex::buildInSlicesStartsAgainOnChange() {
    NotebookDocument doc;
    doc.NewNotebook();
    for (int i = 0; i < 5000; ++i) {
        pugi::xml_node dir = doc.RootElement().append_child("Dir");
        NotebookDocument::SetElementText(dir, QStringLiteral("notatka %1").arg(i));
    }
    NotebookTreeModel model;
    model.Reset(doc.RootElement());
    SearchIndex& index = model.Index();
    // A deadline already past: one look at the clock's worth of elements.
    QVERIFY(!index.BuildUntil(SearchIndex::Clock::now()));
    const pugi::xml_node first = doc.RootElement().child("Dir");
    NotebookDocument::SetElementText(first, QStringLiteral("igła"));
    index.TextChanged(first);
    model.RemoveItem(model.IndexOfElement(first.next_sibling()));
    int slices = 0;
    while (!index.BuildUntil(SearchIndex::Clock::now())) {
        ++slices;
    }
    QVERIFY(slices > 0);
    QCOMPARE(index.Find(QStringLiteral("IGŁA")), std::vector<pugi::xml_node>{first});
    QCOMPARE(index.Find(QStringLiteral("notatka 1")).size(),
             std::size_t(1110)); // 1, 10-19, 100-199, 1000-1999, less the removed 1
}

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
