/*
 * Turns the user's locale settings into the list of Tesseract languages to recognise with.
 * userLocaleNames gives the names in order of preference; languagesFor maps them with
 * tesseractLanguage and keeps the codes that are installed. Names may repeat or be unknown on the
 * way, and languagesFor sorts that out at the end.
 */
#include "platform/ocr/recognition_languages.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>

namespace quarrix::ocr {

namespace {

// ISO 639-1 (and the few three-letter locale codes) to the names of Tesseract's data files.
const std::map<std::string_view, std::string_view>& languageTable() {
    static const std::map<std::string_view, std::string_view> table = {
        {"af", "afr"}, {"am", "amh"}, {"ar", "ara"}, {"as", "asm"}, {"az", "aze"}, {"be", "bel"},
        {"bg", "bul"}, {"bn", "ben"}, {"bo", "bod"}, {"br", "bre"}, {"bs", "bos"}, {"ca", "cat"},
        {"co", "cos"}, {"cs", "ces"}, {"cy", "cym"}, {"da", "dan"}, {"de", "deu"}, {"dv", "div"},
        {"dz", "dzo"}, {"el", "ell"}, {"en", "eng"}, {"eo", "epo"}, {"es", "spa"}, {"et", "est"},
        {"eu", "eus"}, {"fa", "fas"}, {"fi", "fin"}, {"fil", "fil"}, {"fo", "fao"}, {"fr", "fra"},
        {"fy", "fry"}, {"ga", "gle"}, {"gd", "gla"}, {"gl", "glg"}, {"gu", "guj"}, {"he", "heb"},
        {"hi", "hin"}, {"hr", "hrv"}, {"ht", "hat"}, {"hu", "hun"}, {"hy", "hye"}, {"id", "ind"},
        {"is", "isl"}, {"it", "ita"}, {"iu", "iku"}, {"ja", "jpn"}, {"jv", "jav"}, {"ka", "kat"},
        {"kk", "kaz"}, {"km", "khm"}, {"kn", "kan"}, {"ko", "kor"}, {"ku", "kmr"}, {"ky", "kir"},
        {"la", "lat"}, {"lb", "ltz"}, {"lo", "lao"}, {"lt", "lit"}, {"lv", "lav"}, {"mi", "mri"},
        {"mk", "mkd"}, {"ml", "mal"}, {"mn", "mon"}, {"mr", "mar"}, {"ms", "msa"}, {"mt", "mlt"},
        {"my", "mya"}, {"nb", "nor"}, {"ne", "nep"}, {"nl", "nld"}, {"nn", "nor"}, {"no", "nor"},
        {"oc", "oci"}, {"or", "ori"}, {"pa", "pan"}, {"pl", "pol"}, {"ps", "pus"}, {"pt", "por"},
        {"qu", "que"}, {"ro", "ron"}, {"ru", "rus"}, {"sa", "san"}, {"sd", "snd"}, {"si", "sin"},
        {"sk", "slk"}, {"sl", "slv"}, {"sq", "sqi"}, {"sr", "srp"}, {"su", "sun"}, {"sv", "swe"},
        {"sw", "swa"}, {"ta", "tam"}, {"te", "tel"}, {"tg", "tgk"}, {"th", "tha"}, {"ti", "tir"},
        {"tl", "fil"}, {"to", "ton"}, {"tr", "tur"}, {"tt", "tat"}, {"ug", "uig"}, {"uk", "ukr"},
        {"ur", "urd"}, {"uz", "uzb"}, {"vi", "vie"}, {"yi", "yid"}, {"yo", "yor"}, {"zh", "chi_sim"},
    };
    return table;
}

// "de::fr" gives de and fr: the empty name between the colons is passed over.
void appendSplit(std::vector<std::string>& names, std::string_view list) {
    while (!list.empty()) {
        const auto colon = list.find(':');
        const auto name = list.substr(0, colon);
        if (!name.empty()) names.emplace_back(name);
        // npos + 1 wraps to 0, so without this break nothing would be removed and the last name
        // would be added without end.
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
}

}  // namespace

std::vector<std::string> userLocaleNames() {
    std::vector<std::string> names;
    // LANGUAGE is ignored by gettext when the locale is C; follow the same rule so that a plain
    // C locale never brings in a language the user did not ask for elsewhere.
    const char* all = std::getenv("LC_ALL");
    const char* messages = std::getenv("LC_MESSAGES");
    const char* lang = std::getenv("LANG");
    // An empty variable counts as unset: with LC_ALL empty and LC_MESSAGES=de_DE.UTF-8, the German
    // locale is the effective one whatever LANG says.
    const char* effective = all && *all ? all : messages && *messages ? messages : lang;
    const bool isCLocale = !effective || !*effective || std::string_view(effective) == "C" ||
                           std::string_view(effective) == "POSIX";
    if (const char* language = std::getenv("LANGUAGE"); language && !isCLocale) appendSplit(names, language);
    // Repeats are left in, since languagesFor drops them by code; a plain C may be added too, and
    // maps to no language.
    for (const char* value : {all, messages, lang})
        if (value && *value) names.emplace_back(value);
    return names;
}

std::string tesseractLanguage(const std::string& localeName) {
    // language[_territory][.codeset][@modifier]
    std::string_view name = localeName;
    std::string_view modifier;
    // The modifier is cut off first: it stands after the codeset, and cutting at the dot would
    // lose it. sr_RS.UTF-8@latin comes apart into latin, RS and sr, which becomes srp and then
    // srp_latn.
    if (const auto at = name.find('@'); at != std::string_view::npos) {
        modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    if (const auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    std::string_view territory;
    // A hyphen is accepted too, so zh-TW and zh_TW both give chi_tra.
    if (const auto underscore = name.find_first_of("_-"); underscore != std::string_view::npos) {
        territory = name.substr(underscore + 1);
        name = name.substr(0, underscore);
    }
    std::string language(name);
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto found = languageTable().find(language);
    // C and POSIX end here as well, and languagesFor passes over the empty code.
    if (found == languageTable().end()) return {};
    std::string code(found->second);
    // Scripts that Tesseract keeps in data files of their own.
    if (code == "chi_sim" && (territory == "TW" || territory == "HK" || territory == "MO" || modifier == "Hant"))
        code = "chi_tra";
    if (code == "srp" && modifier == "latin") code = "srp_latn";
    if (code == "uzb" && modifier == "cyrillic") code = "uzb_cyrl";
    return code;
}

std::vector<std::string> languagesFor(const std::vector<std::string>& localeNames,
                                      const std::set<std::string>& installed) {
    std::vector<std::string> codes;
    auto add = [&](const std::string& code) {
        // Compares codes rather than locale names, because several names can share one: nb, nn and
        // no all become nor.
        if (!code.empty() && installed.contains(code) && std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    };
    // English waits for the end even when it leads the user's list: en_US, de_DE and de, with deu
    // and eng installed, give deu, eng. The result is empty when neither English nor a wanted
    // language is installed.
    for (const auto& name : localeNames)
        if (const auto code = tesseractLanguage(name); code != "eng") add(code);
    add("eng");
    return codes;
}

}  // namespace quarrix::ocr
