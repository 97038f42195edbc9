// The interface language: the user's language from the environment, as the 16-bit language
// identifier of the old platform (primary language in bits 0 to 9, sub-language above; 0xFFFF
// when it cannot be told), the two bundle names tried for it, and the choice of the language
// bundle that serves the face's texts and pictures. A bundle is a data-only resource file; one
// that is not a valid bundle is refused with one line on stderr. UI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/resources/resource_module.h"

class QTranslator;

namespace quimbo {

constexpr uint16_t kLanguageUnknown = 0xFFFF;

// "de_DE.UTF-8", "pt_BR", "zh_TW@variant", "de" ... to the identifier; C, POSIX, empty or a
// language not in the table give kLanguageUnknown.
uint16_t LanguageIdFromLocale(std::string_view locale);

// From LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG: the first that is set and not empty.
uint16_t UserInterfaceLanguage();

// "quimbo%04x.dll" of the whole identifier, then of its primary language alone.
std::array<QString, 2> LanguageBundleNames(uint16_t languageId);

// The folders searched, in order: the program's own, then the data folders
// (platform/resources/data_folders.h: the user's, the system's, the installed one), each once.
QStringList LanguageBundleFolders(const QString& programDir);

// The ISO 639 code of the identifier's primary language ("de" for 0x0407, 0x0C07 ...); empty
// when the table does not know it.
QString LanguageCode(uint16_t languageId);

class CLanguage {
 public:
  CLanguage();
  ~CLanguage();

  // Tries the two names in order, each in every folder in order; the first valid bundle wins. A
  // file under one of the names that is not a valid bundle is refused (one line on stderr) and
  // the search goes on. Nothing: the program's own resources serve.
  std::optional<ResourceModule> SelectInterfaceLanguage(uint16_t languageId, const QStringList& folders) const;

  // Qt's own texts (dialog buttons, file dialogs) in the language, from Qt's installed
  // translations, for as long as this object lives. False when Qt has none for it.
  bool InstallQtTranslations(uint16_t languageId);

 private:
  std::unique_ptr<QTranslator> qtTranslator_;
};

}  // namespace quimbo
