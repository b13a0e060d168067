/*
 * Qt tests for the password generator. Table-driven slots build Options rows with a helper and
 * feed them to checks on generated passwords and on refused options. The entropy tests compare the
 * generator's figure against brute-force counts and hand-worked values. A statistical test draws
 * many default passwords to check the first character. The slots share only the similar-character
 * string, and each runs once per data row.
 */
#include "core/passwords/PasswordGenerator.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <vector>

using namespace PasswordGenerator;

// QTest data columns store values in QVariant, so Options must be registered before QFETCH can
// read it back.
Q_DECLARE_METATYPE(PasswordGenerator::Options)

class TestPasswordGenerator : public QObject {
    Q_OBJECT
private slots:
    void properties_data();
    void properties();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void entropyMatchesCount_data();
    void entropyMatchesCount();
    void entropyOfOptions();
    void firstCharacterNotBiased();
};

namespace {

// This is built once, reading the UTF-16 array up to its terminator, so every row checks against
// the same set.
const QString kSimilar = QString::fromUtf16(kSimilarCharacters);

// Only length, classes and avoidSimilar are set; every other Options field keeps its default. Row
// names must be unique within one data function.
void addOptionsRow(const char* name, int length, unsigned classes, bool avoidSimilar) {
    Options options;
    options.length = length;
    options.classes = classes;
    options.avoidSimilar = avoidSimilar;
    QTest::newRow(name) << options;
}

} // namespace

void TestPasswordGenerator::properties_data() {
    QTest::addColumn<Options>("options");
    addOptionsRow("default", kDefaultLength, AllClasses, false);
    addOptionsRow("shortest, all classes", kMinLength, AllClasses, false);
    addOptionsRow("shortest, all classes, no similar", kMinLength, AllClasses, true);
    addOptionsRow("longest", kMaxLength, AllClasses, true);
    addOptionsRow("digits only", 12, Digits, false);
    addOptionsRow("digits only, no similar", 12, Digits, true);
    addOptionsRow("lower and digits, no similar", 8, Lowercase | Digits, true);
    addOptionsRow("upper and special, no similar", 9, Uppercase | Special, true);
    addOptionsRow("special only", 30, Special, false);
}

// Many passwords for each set of options: the length asked for, every character allowed, every chosen
// class present, no similar character when they are left out.
void TestPasswordGenerator::properties() {
    QFETCH(Options, options);
    const QString allowed = AllowedCharacters(options);
    QVERIFY(!allowed.isEmpty());
    const CharacterClass classes[] = {Lowercase, Uppercase, Digits, Special};
    // Each password is random, so repeating 300 times makes a rule that breaks only now and then
    // likely to show.
    for (int round = 0; round < 300; ++round) {
        QString password;
        QString error;
        QVERIFY2(Generate(options, password, &error), qPrintable(error));
        QCOMPARE(password.size(), options.length);
        for (const QChar c : password) {
            QVERIFY2(allowed.contains(c), qPrintable(password));
            // 0x21 to 0x7E is printable ASCII without the space, so this holds even if
            // AllowedCharacters itself let in blanks or control characters.
            QVERIFY2(c.unicode() >= 0x21 && c.unicode() <= 0x7E, qPrintable(password));
            if (options.avoidSimilar) {
                QVERIFY2(!kSimilar.contains(c), qPrintable(password));
            }
        }
        for (const CharacterClass c : classes) {
            const QString members = ClassCharacters(c, options.avoidSimilar);
            const bool present = std::any_of(password.cbegin(), password.cend(),
                                             [&](QChar ch) { return members.contains(ch); });
            // Both directions are checked: a chosen class must appear at least once, and an
            // unchosen class must not appear at all.
            QVERIFY2(present == bool(options.classes & c), qPrintable(password));
        }
    }
}

void TestPasswordGenerator::refusesBadOptions_data() {
    QTest::addColumn<Options>("options");
    addOptionsRow("too short", kMinLength - 1, AllClasses, false);
    addOptionsRow("too long", kMaxLength + 1, AllClasses, false);
    addOptionsRow("no length", 0, AllClasses, false);
    addOptionsRow("no class", 20, 0, false);
    // 1u << 7 is 128, a bit that none of the four classes used here contains.
    addOptionsRow("only unknown class bits", 20, 1u << 7, false);
}

void TestPasswordGenerator::refusesBadOptions() {
    QFETCH(Options, options);
    // Starting from a non-empty value shows that Generate clears its output on failure instead of
    // leaving old contents.
    QString password = QStringLiteral("stale");
    QString error;
    QVERIFY(!Generate(options, password, &error));
    QVERIFY(password.isEmpty());
    QVERIFY(!error.isEmpty());
    // Generate and OptionsProblem must report the same message for the same options.
    QCOMPARE(error, OptionsProblem(options));
    QCOMPARE(EntropyBits(options), 0.0);
}

void TestPasswordGenerator::entropyMatchesCount_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<std::vector<int>>("classSizes");
    QTest::newRow("one class") << 3 << std::vector<int>{4};
    QTest::newRow("two classes") << 4 << std::vector<int>{2, 3};
    QTest::newRow("three classes, length three") << 3 << std::vector<int>{1, 1, 2};
    QTest::newRow("four classes") << 5 << std::vector<int>{2, 1, 3, 2};
    QTest::newRow("length below classes") << 2 << std::vector<int>{1, 2, 3};
}

// The inclusion-exclusion figure against counting every string one by one.
void TestPasswordGenerator::entropyMatchesCount() {
    QFETCH(int, length);
    QFETCH(std::vector<int>, classSizes);
    std::vector<int> classOf;
    for (int c = 0; c < int(classSizes.size()); ++c) {
        // classOf holds one entry per character, giving that character's class index. For example,
        // sizes {2,3} give {0,0,1,1,1}, so characters within one class count as distinct.
        classOf.insert(classOf.end(), std::size_t(classSizes[std::size_t(c)]), c);
    }
    // This mask has one bit per class; three classes give 0b111, which is 7.
    const int all = (1 << classSizes.size()) - 1;
    long long count = 0;
    std::vector<int> at(std::size_t(length), 0);
    // The recursion visits every string of the given length over classOf. The largest row has 8^5
    // = 32768 strings.
    const std::function<void(int, int)> walk = [&](int position, int seen) {
        if (position == length) {
            count += seen == all ? 1 : 0;
            return;
        }
        for (int c : classOf) {
            walk(position + 1, seen | (1 << c));
        }
    };
    walk(0, 0);
    // If length is below the class count, no string covers every class and count stays 0. The
    // expected value is then 0 instead of log2(0).
    const double expected = count > 0 ? std::log2(double(count)) : 0.0;
    // For "two classes": 5^4 - 2^4 - 3^4 = 625 - 16 - 81 = 528 strings, so the expected value is
    // log2(528), about 9.04.
    const double bits = EntropyBits(length, classSizes.data(), int(classSizes.size()));
    QVERIFY2(std::abs(bits - expected) < 1e-9,
             qPrintable(QString::number(bits) + " vs " + QString::number(expected)));
}

void TestPasswordGenerator::entropyOfOptions() {
    // One class: every string of its characters.
    Options digits;
    digits.length = 8;
    digits.classes = Digits;
    // QCOMPARE compares doubles fuzzily, so small rounding differences still pass.
    QCOMPARE(EntropyBits(digits), 8 * std::log2(10.0));
    digits.avoidSimilar = true; // 0 and 1 go
    QCOMPARE(EntropyBits(digits), 8 * std::log2(8.0));

    // Lower case and digits, 8 characters: 36^8 strings less those without a digit or without a letter.
    Options two;
    two.length = 8;
    two.classes = Lowercase | Digits;
    const double exact = std::log2(std::pow(36.0, 8) - std::pow(26.0, 8) - std::pow(10.0, 8));
    QVERIFY(std::abs(EntropyBits(two) - exact) < 1e-9);

    // The default: 94 printable characters, 20 of them, a little under 20 * log2(94) for the classes.
    const double bits = EntropyBits(Options{});
    // Strings missing a class are excluded, so the figure stays under 20 * log2(94), about 131.1,
    // but within half a bit of it.
    QVERIFY(bits < 20 * std::log2(94.0));
    QVERIFY(bits > 20 * std::log2(94.0) - 0.5);
    QCOMPARE(AllowedCharacters(Options{}).size(), 94);
    Options noSimilar;
    noSimilar.avoidSimilar = true;
    // Leaving out similar characters removes six of the default 94.
    QCOMPARE(AllowedCharacters(noSimilar).size(), 94 - 6);
}

// Every allowed character can come first, each about as often as the others: a generator that placed
// the required classes at fixed places, or drew a class before a character, would fail this.
void TestPasswordGenerator::firstCharacterNotBiased() {
    const Options options;
    const QString allowed = AllowedCharacters(options);
    std::vector<int> seen(std::size_t(allowed.size()), 0);
    const int rounds = 30000;
    for (int i = 0; i < rounds; ++i) {
        QString password;
        QVERIFY(Generate(options, password));
        ++seen[std::size_t(allowed.indexOf(password.at(0)))];
    }
    const double mean = double(rounds) / allowed.size(); // about 319; its standard deviation is about 18
    for (int i = 0; i < allowed.size(); ++i) {
        // The tolerance is 0.4 * 319, about 128, roughly seven standard deviations. A fair
        // generator should practically never fail, while a character that never comes first would.
        QVERIFY2(std::abs(seen[std::size_t(i)] - mean) < 0.4 * mean,
                 qPrintable(
                     QStringLiteral("%1 came first %2 times").arg(allowed.at(i)).arg(seen[std::size_t(i)])));
    }
}

// The class is declared in this .cpp with Q_OBJECT, so its moc output must be included here.
QTEST_GUILESS_MAIN(TestPasswordGenerator)
#include "tst_passwordgenerator.moc"
