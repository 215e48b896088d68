/*
 * Checks how the user's locale settings become the ordered list of Tesseract languages to read
 * with. One function collects locale names from the environment; the other turns such names into
 * languages, keeping those that are installed and adding English last when its data is there.
 */
#include "platform/ocr/recognition_languages.h"

#include <gtest/gtest.h>

namespace quarrix::ocr {
namespace {

TEST(RecognitionLanguages, LocaleNamesMapToInstalledTesseractLanguagesPlusEnglish) {
    // osd is Tesseract's orientation and script data, not a language to read, and no row expects
    // it.
    const std::set<std::string> installed = {"eng", "deu", "fra", "chi_tra", "srp_latn", "osd"};
    struct Case {
        const char* name;
        std::vector<std::string> locales;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"German locale reads German first", {"de_DE.UTF-8"}, {"deu", "eng"}},
        {"English locale gives English once", {"en_GB.UTF-8", "en_US"}, {"eng"}},
        {"language list keeps its order", {"fr_FR", "de_AT.UTF-8@euro"}, {"fra", "deu", "eng"}},
        {"missing data is passed over", {"es_ES.UTF-8"}, {"eng"}},
        {"C locale gives English", {"C", "POSIX"}, {"eng"}},
        {"no locale gives English", {}, {"eng"}},
        {"Taiwan reads traditional Chinese", {"zh_TW.UTF-8"}, {"chi_tra", "eng"}},
        {"Serbian in Latin script", {"sr_RS@latin"}, {"srp_latn", "eng"}},
        {"repeats are dropped", {"de", "de_CH", "de_DE.UTF-8"}, {"deu", "eng"}},
        {"unknown names are passed over", {"xx_YY", ""}, {"eng"}},
    };
    // In the third row fr_FR gives fra, de_AT.UTF-8@euro gives deu once encoding and modifier are
    // ignored, and eng follows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(languagesFor(c.locales, installed), c.expected);
    }
}

TEST(RecognitionLanguages, WithoutEnglishDataOnlyTheLocaleLanguagesRemain) {
    EXPECT_EQ(languagesFor({"de_DE"}, {"deu"}), std::vector<std::string>{"deu"});
    // With nothing installed the list is empty, so callers must expect that.
    EXPECT_TRUE(languagesFor({"C"}, {}).empty());
}

TEST(RecognitionLanguages, UserLocaleNamesFollowTheEnvironment) {
    ::setenv("LANGUAGE", "fr:de", 1);
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "", 1);
    ::setenv("LANG", "pt_BR.UTF-8", 1);
    // The empty LC_ALL and LC_MESSAGES count as unset, so LANG supplies the last name.
    EXPECT_EQ(userLocaleNames(), (std::vector<std::string>{"fr", "de", "pt_BR.UTF-8"}));
    // LANGUAGE only counts beside a real locale, as for messages.
    ::setenv("LANG", "C", 1);
    EXPECT_EQ(userLocaleNames(), (std::vector<std::string>{"C"}));
}

}  // namespace
}  // namespace quarrix::ocr
