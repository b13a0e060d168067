/*
 * Checks the password strength estimator through its public calls. A library that cannot be loaded
 * must give an unknown estimate that carries the error and raises no warning. Known estimates must
 * be called weak exactly when their bits fall below kWeakBelowBits, and must name the pattern
 * behind the weakness. Words given with the password must lower the estimate, and default
 * generated passwords must never be weak. Assess builds every Estimate, while VerdictFor, Describe
 * and Warning only read one. missingLibrary swaps the library file and restores kLibraryFile, so
 * the later slots run against the real library.
 */
#include "core/passwords/PasswordGenerator.h"
#include "core/passwords/PasswordStrength.h"

#include <QTest>

class TestPasswordStrength : public QObject {
    Q_OBJECT
private slots:
    // First: the library is not loaded yet, so another file name can stand in for it.
    void missingLibrary();
    void estimates_data();
    void estimates();
    void userWordsCount();
    void generatedPasswordsAreStrong();
    void describeInWords_data();
    void describeInWords();
};

// Points the estimator at a file that does not exist, checks the unknown estimate it gives, then
// restores the real file.
void TestPasswordStrength::missingLibrary() {
    // Static, so the name outlives the call; the error text is expected to quote this exact name.
    static const char missing[] = "libzxcvbn-not-here.so.0";
    PasswordStrength::SetLibraryFileForTests(missing);
    const PasswordStrength::Estimate estimate = PasswordStrength::Assess(QStringLiteral("hasło"));
    QVERIFY(!estimate.known);
    QVERIFY(!estimate.weak()); // nothing known, so no warning that might be wrong
    QVERIFY(estimate.error.contains(QLatin1String(missing)));
    // For an unknown estimate, Describe returns the error text itself, with no verdict or bit
    // count.
    QCOMPARE(PasswordStrength::Describe(estimate), estimate.error);
    QVERIFY(PasswordStrength::Warning(estimate).isEmpty());
    // The failure is not kept: the real library loads at the next estimate.
    PasswordStrength::SetLibraryFileForTests(PasswordStrength::kLibraryFile);
    // Passes only if the failed load was not remembered, since the next Assess must load the
    // restored file.
    QVERIFY(PasswordStrength::Assess(QStringLiteral("hasło")).known);
}

void TestPasswordStrength::estimates_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("weak");
    QTest::addColumn<QString>("weakness");
    QTest::newRow("common password") << QStringLiteral("password") << true
                                     << QStringLiteral("popularne słowo lub hasło");
    QTest::newRow("leet word") << QStringLiteral("p@ssw0rd") << true
                               << QStringLiteral("popularne słowo z cyframi zamiast liter");
    QTest::newRow("keyboard run") << QStringLiteral("xcvbnm,") << true
                                  << QStringLiteral("sąsiednie klawisze");
    QTest::newRow("sequence") << QStringLiteral("abcdefghijk") << true
                              << QStringLiteral("ciąg kolejnych znaków");
    QTest::newRow("repeats") << QStringLiteral("kkkkkkkkkkk") << true << QStringLiteral("powtórzenia");
    // Weak through its bit count alone: no pattern is named, so the empty weakness skips the name
    // checks.
    QTest::newRow("short random") << QStringLiteral("x7#Qp") << true << QString();
    QTest::newRow("long random") << QStringLiteral("v9R#t2mQ!xW4pL8z&Kc3") << false << QString();
    QTest::newRow("Polish passphrase")
        << QStringLiteral("Źdźbło trawy, gęś i 7 żółwi na łące!") << false << QString();
}

void TestPasswordStrength::estimates() {
    QFETCH(QString, password);
    QFETCH(bool, weak);
    QFETCH(QString, weakness);
    const PasswordStrength::Estimate estimate = PasswordStrength::Assess(password);
    // On failure, prints the load error.
    QVERIFY2(estimate.known, qPrintable(estimate.error));
    // On failure, prints the bits so the threshold miss can be seen.
    QVERIFY2(estimate.weak() == weak, qPrintable(QString::number(estimate.bits)));
    // weak() must agree with the threshold for every row, not only with the expected flag.
    QCOMPARE(estimate.weak(), estimate.bits < PasswordStrength::kWeakBelowBits);
    QCOMPARE(estimate.verdict, PasswordStrength::VerdictFor(estimate.bits));
    // Rows with no expected pattern skip this check, because random passwords have no pattern to
    // name.
    if (!weakness.isEmpty()) {
        QCOMPARE(estimate.weakness, weakness);
        QVERIFY(PasswordStrength::Describe(estimate).contains(weakness));
    }
    // Warning is non-empty exactly when the estimate is weak, for strong and weak rows alike.
    QCOMPARE(PasswordStrength::Warning(estimate).isEmpty(), !weak);
}

// A word the notebook gives away (its file name) makes a password that holds it easier to guess.
void TestPasswordStrength::userWordsCount() {
    const QString password = QStringLiteral("kowalczykowa2024");
    const PasswordStrength::Estimate plain = PasswordStrength::Assess(password);
    const PasswordStrength::Estimate known =
        PasswordStrength::Assess(password, {QStringLiteral("kowalczykowa"), QString()});
    QVERIFY(plain.known && known.known);
    // Requires a drop of more than 10 bits, not just any drop, and prints both values when it
    // fails.
    QVERIFY2(known.bits < plain.bits - 10,
             qPrintable(QStringLiteral("%1 vs %2").arg(known.bits).arg(plain.bits)));
    QCOMPARE(known.weakness, QStringLiteral("słowo związane z notatnikiem"));
}

// What the generator makes by default is never called weak.
void TestPasswordStrength::generatedPasswordsAreStrong() {
    // Fifty tries, because each password is random and one weak result would show up only now and
    // then.
    for (int i = 0; i < 50; ++i) {
        QString password;
        QVERIFY(PasswordGenerator::Generate(PasswordGenerator::Options{}, password));
        const PasswordStrength::Estimate estimate = PasswordStrength::Assess(password);
        QVERIFY2(!estimate.weak(), qPrintable(QString::number(estimate.bits)));
    }
}

void TestPasswordStrength::describeInWords_data() {
    QTest::addColumn<double>("bits");
    QTest::addColumn<QString>("line");
    // Bits are rounded to the nearest whole number (1.2 gives 1, 21.6 gives 22), and the noun
    // follows Polish number agreement: 1 bit, 22 and 54 bity, 12, 31, 50 and 0 bitów.
    QTest::newRow("1") << 1.2 << QStringLiteral("Siła hasła: bardzo słabe (ok. 1 bit)");
    QTest::newRow("12") << 12.0 << QStringLiteral("Siła hasła: bardzo słabe (ok. 12 bitów)");
    QTest::newRow("22") << 21.6 << QStringLiteral("Siła hasła: bardzo słabe (ok. 22 bity)");
    QTest::newRow("31") << 31.0 << QStringLiteral("Siła hasła: słabe (ok. 31 bitów)");
    // The verdict comes from the unrounded 49.6, so the line says 50 bits but keeps the weak
    // verdict.
    QTest::newRow("49.6 rounds up, still weak") << 49.6 << QStringLiteral("Siła hasła: słabe (ok. 50 bitów)");
    QTest::newRow("54") << 54.0 << QStringLiteral("Siła hasła: dobre (ok. 54 bity)");
    QTest::newRow("70") << 70.0 << QStringLiteral("Siła hasła: silne (ok. 70 bitów)");
    QTest::newRow("112") << 112.0 << QStringLiteral("Siła hasła: bardzo silne (ok. 112 bitów)");
    QTest::newRow("0") << 0.0 << QStringLiteral("Siła hasła: bardzo słabe (ok. 0 bitów)");
}

void TestPasswordStrength::describeInWords() {
    QFETCH(double, bits);
    QFETCH(QString, line);
    // Built by hand instead of through Assess, so only Describe's wording is tested, with
    // VerdictFor supplying the verdict.
    PasswordStrength::Estimate estimate;
    estimate.known = true;
    estimate.bits = bits;
    estimate.verdict = PasswordStrength::VerdictFor(bits);
    QCOMPARE(PasswordStrength::Describe(estimate), line);
}

QTEST_GUILESS_MAIN(TestPasswordStrength)
#include "tst_passwordstrength.moc"
