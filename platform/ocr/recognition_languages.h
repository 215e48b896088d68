// Which languages the recogniser reads. Tesseract cannot tell a page's language by itself and
// reads a language only when its data file is installed, so we recognise with the languages of
// the user's locale that are installed, plus English. A language is added by installing its
// tesseract-ocr-<code> package (tesseract-ocr-deu for German).
#pragma once

#include <set>
#include <string>
#include <vector>

namespace quarrix::ocr {

// The user's locale names, most preferred first: the LANGUAGE list, then LC_ALL, LC_MESSAGES and
// LANG (as "de_DE.UTF-8", "pt_BR", "sr_RS@latin", "C").
std::vector<std::string> userLocaleNames();

// Tesseract's language codes for those locale names, in order and without repeats, keeping only
// the installed ones, with English ("eng") last when it is installed. Unknown names and "C" or
// "POSIX" are passed over.
std::vector<std::string> languagesFor(const std::vector<std::string>& localeNames,
                                      const std::set<std::string>& installed);

// Tesseract's code for one locale name ("de_AT.UTF-8" → "deu", "zh_TW" → "chi_tra"), or empty.
std::string tesseractLanguage(const std::string& localeName);

}  // namespace quarrix::ocr
