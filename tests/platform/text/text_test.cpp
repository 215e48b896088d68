/*
 * Checks the text helpers on UTF-8 strings: normalising, case folding, cutting to a byte budget,
 * ordering names and counting characters. Names can be ordered by direct comparison or by sort
 * keys, and the two must agree, so a change to one needs the same change in the other. Lengths
 * come in three units here: bytes for cutting, UTF-16 units, and grapheme clusters.
 */
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quarrix::text {

TEST(Text, NormalFormAndCaseFolding) {
    EXPECT_EQ(nfc("Cafe\u0301.jpg"), "Caf\u00e9.jpg");
    EXPECT_EQ(nfc("already \u00e9"), "already \u00e9");
    EXPECT_EQ(nfc(""), "");
    // Folding can change the number of letters: the sharp s becomes "ss".
    EXPECT_EQ(foldCase("Stra\u00dfe.PNG"), "strasse.png");
    EXPECT_EQ(foldCase("\u00c9T\u00c9"), "\u00e9t\u00e9");
}

TEST(Text, CutToBytesKeepsWholeGraphemeClusters) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t maxBytes;
        std::string expected;
    };
    auto repeat = [](std::string_view piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    };
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 18 bytes, one cluster
    const Case cases[] = {
        {"fits whole", "photo", 5, "photo"},
        {"plain ASCII cut", "photograph", 5, "photo"},
        {"zero budget", "abc", 0, ""},
        {"combining accent stays with its letter", "abce\u0301", 5, "abc"},
        {"precomposed letter is not split", "ab\u00e9", 3, "ab"},
        {"emoji family stays whole", "x" + family, 10, "x"},
        {"emoji family fits exactly", "x" + family + "y", 19, "x" + family},
        {"flag pair stays whole", "\U0001F1EB\U0001F1F7", 7, ""},
        {"conjoining jamo stay together", "a\u1100\u1161", 4, "a"},
        {"CRLF is one cluster", "ab\r\n", 3, "ab"},
        {"two-byte letters fill the budget exactly", repeat("\u00e9", 250), 200, repeat("\u00e9", 100)},
        {"budget inside a two-byte letter", "\u00e9\u00e9\u00e9", 5, "\u00e9\u00e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutToBytes(c.text, c.maxBytes), c.expected);
    }
}

TEST(Text, CutToBytesOnMalformedInputStaysWithinBudget) {
    // Six bytes, with two invalid ones in front and a lone lead byte at the end. Where the cut
    // falls is left open; the result must be a prefix of the input, and the input itself when it
    // fits.
    const std::string bad = "\xff\xfe" "abc\xc3";
    const std::string cut = cutToBytes(bad, 4);
    EXPECT_LE(cut.size(), 4u);
    EXPECT_EQ(bad.substr(0, cut.size()), cut);
    EXPECT_EQ(cutToBytes(bad, 100), bad);
}

TEST(Text, NamesCompareInFileManagerOrder) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Runs of digits compare as numbers, so IMG_0100 is 100 and comes after IMG_99. Letters
    // compare without case first: apple comes before Banana although "B" is the smaller byte.
    const Case cases[] = {
        {"Scan 2.pdf", "Scan 10.pdf", -1},
        {"page9", "page10", -1},
        {"page10", "page9", 1},
        {"apple.png", "Banana.png", -1},
        {"Apple.png", "banana.png", -1},
        {"same", "same", 0},
        {"", "a", -1},
        {"IMG_0100", "IMG_99", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        // Only the sign of the result has a meaning, so it is reduced to -1, 0 or 1 before
        // comparing.
        EXPECT_EQ((compareNamesNumerically(c.a, c.b) > 0) - (compareNamesNumerically(c.a, c.b) < 0), c.expected);
    }
    // Names equal but for case or accents still get a fixed, antisymmetric order.
    for (auto [a, b] : {std::pair{"file.png", "File.png"}, std::pair{"resume", "r\u00e9sum\u00e9"}}) {
        const int forward = compareNamesNumerically(a, b);
        EXPECT_NE(forward, 0);
        EXPECT_EQ(forward > 0, compareNamesNumerically(b, a) < 0);
    }
}

TEST(Text, SortingWithTheComparisonIsNatural) {
    std::vector<std::string> names = {"b 10", "B 2", "a", "b 1", "A 3"};
    // std::sort needs a strict weak ordering, so the comparison must never put each of two names
    // before the other.
    std::sort(names.begin(), names.end(),
              [](const std::string& x, const std::string& y) { return compareNamesNumerically(x, y) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"a", "A 3", "b 1", "B 2", "b 10"}));
}

TEST(Text, SortKeysOrderNamesAsTheComparisonDoes) {
    // Case, accents, numbers, punctuation, an empty name, bytes that are not UTF-8, and a name
    // long enough that its key outgrows the first buffer.
    std::vector<std::string> names = {"b 10",      "B 2",         "a",        "b 1",       "A 3",
                                      "file.png",  "File.png",    "resume",   "r\u00e9sum\u00e9", "IMG_0100",
                                      "IMG_99",    "",            "\xff\xfe", "_draft",    "Zo\u00eb 2",
                                      "zoe 10",    "\u0141\u00f3d\u017a", std::string(300, 'x') + "1",
                                      std::string(300, 'x') + "01", "page9",    "page10"};
    // Copied before either sort, so both start from the same order and differ only in how they
    // compare.
    std::vector<std::string> byComparison = names;
    std::sort(byComparison.begin(), byComparison.end(),
              [](const std::string& x, const std::string& y) { return compareNamesNumerically(x, y) < 0; });
    std::sort(names.begin(), names.end(),
              [](const std::string& x, const std::string& y) { return nameSortKey(x) < nameSortKey(y); });
    EXPECT_EQ(names, byComparison);
}

TEST(Text, Utf16Length) {
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("\u00e9"), 1u);
    // Code points above U+FFFF take a surrogate pair, two units.
    EXPECT_EQ(utf16Length("\U0001F600"), 2u);
}

}  // namespace quarrix::text

namespace quarrix::text {
namespace {

TEST(Text, GraphemeCountCountsUserPerceivedCharacters) {
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemeCount("abc"), 3u);
    EXPECT_EQ(graphemeCount("e\xCC\x81t\xC3\xA9"), 3u);                  // e + combining acute, t, é
    EXPECT_EQ(graphemeCount("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA!"), 2u);  // 🇩🇪 flag, !
    EXPECT_EQ(graphemeCount("\r\n"), 1u);
    // The second argument caps the count: eight letters give 5.
    EXPECT_EQ(graphemeCount("abcdefgh", 5), 5u);
}

}  // namespace
}  // namespace quarrix::text
