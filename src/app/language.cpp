/*
 * Turns the user's locale settings into a numeric language ID, then uses such an ID to find a
 * language bundle on disk and Qt's own translation. One table serves both directions, locale name
 * to ID and ID back to language code, so its order matters to both. The low ten bits of an ID are
 * its primary language; the bits above tell regional variants apart.
 */
#include "app/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/resources/data_folders.h"

#ifndef QUIMBO_DATA_DIR_FROM_BIN
#define QUIMBO_DATA_DIR_FROM_BIN "../share/quimbo"
#endif

namespace quimbo {

namespace {

struct LanguageEntry {
  const char* language;   // ISO 639 code
  const char* territory;  // ISO 3166 code, or "" for the language's default
  uint16_t id;
};

// The common languages; a language with territories lists its default (territory "") last.
constexpr LanguageEntry kLanguages[] = {
    {"en", "GB", 0x0809}, {"en", "", 0x0409}, {"de", "", 0x0407}, {"fr", "", 0x040C}, {"es", "", 0x0C0A},
    {"it", "", 0x0410},   {"ja", "", 0x0411}, {"zh", "TW", 0x0404}, {"zh", "HK", 0x0404}, {"zh", "", 0x0804},
    {"ko", "", 0x0412},   {"ru", "", 0x0419}, {"pt", "BR", 0x0416}, {"pt", "", 0x0816}, {"nl", "", 0x0413},
    {"pl", "", 0x0415},   {"sv", "", 0x041D}, {"da", "", 0x0406}, {"nb", "", 0x0414}, {"nn", "", 0x0414},
    {"no", "", 0x0414},   {"fi", "", 0x040B}, {"cs", "", 0x0405}, {"hu", "", 0x040E}, {"tr", "", 0x041F},
    {"el", "", 0x0408},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  return out;
}

}  // namespace

uint16_t LanguageIdFromLocale(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));  // the codeset and modifier say nothing here
  const size_t sep = locale.find_first_of("_-");
  const std::string language = Lower(locale.substr(0, sep));
  const std::string territory = sep == std::string_view::npos ? std::string() : Upper(locale.substr(sep + 1));
  // The "C" and "POSIX" locales name no human language.
  if (language.empty() || language == "c" || language == "posix") return kLanguageUnknown;
  for (const LanguageEntry& e : kLanguages) {
    // An empty territory matches every territory, so "de_AT" gets 0x0407, while "zh_TW.UTF-8"
    // stops at the TW entry with 0x0404.
    if (language == e.language && (e.territory[0] == '\0' || territory == e.territory)) return e.id;
  }
  return kLanguageUnknown;
}

// The first variable that yields text decides, even if its language is not in the table; later
// ones are then not consulted.
uint16_t UserInterfaceLanguage() {
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !value[0]) continue;
    std::string_view v(value);
    // LANGUAGE may hold a list: "de:en" gives "de", and ":en" gives nothing, which passes the
    // choice to the next variable.
    if (std::string_view(variable) == "LANGUAGE") v = v.substr(0, v.find(':'));
    if (v.empty()) continue;
    return LanguageIdFromLocale(v);
  }
  return kLanguageUnknown;
}

// The exact ID comes first, then its primary language alone: 0x0C0A gives quimbo0c0a.dll, then
// quimbo000a.dll. The hex digits are lower case, which matters where file names are
// case-sensitive.
std::array<QString, 2> LanguageBundleNames(uint16_t languageId) {
  auto name = [](unsigned id) { return QStringLiteral("quimbo%1.dll").arg(id, 4, 16, QLatin1Char('0')); };
  return {name(languageId), name(languageId & 0x3FFu)};
}

QStringList LanguageBundleFolders(const QString& programDir) {
  const QString installed = QDir::cleanPath(programDir + QStringLiteral("/") + QStringLiteral(QUIMBO_DATA_DIR_FROM_BIN));
  return WithoutRepeatedFolders(QStringList{programDir} + QuimboDataFolders(DataFolderEnvironmentFromProcess(), installed));
}

// The first entry with the same primary language wins, so 0x0414 gives "nb", not "nn" or "no".
QString LanguageCode(uint16_t languageId) {
  for (const LanguageEntry& e : kLanguages) {
    if ((e.id & 0x3FFu) == (languageId & 0x3FFu)) return QString::fromLatin1(e.language);
  }
  return {};
}

CLanguage::CLanguage() = default;
CLanguage::~CLanguage() = default;  // the translator leaves the application as it goes

bool CLanguage::InstallQtTranslations(uint16_t languageId) {
  // The old translator goes first, so a failure below leaves none installed.
  qtTranslator_.reset();
  const QString code = LanguageCode(languageId);
  if (code.isEmpty() || !QCoreApplication::instance()) return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  QCoreApplication::installTranslator(translator.get());
  // Qt does not take ownership of an installed translator; this member keeps it alive.
  qtTranslator_ = std::move(translator);
  return true;
}

// Names are the outer loop: an exact match in the last folder beats a primary-language bundle in
// the first. A bundle that fails to load is reported and the search goes on.
std::optional<ResourceModule> CLanguage::SelectInterfaceLanguage(uint16_t languageId, const QStringList& folders) const {
  for (const QString& name : LanguageBundleNames(languageId)) {
    for (const QString& folder : folders) {
      const QString path = QDir(folder).filePath(name);
      if (!QFileInfo::exists(path)) continue;
      QString whyNot;
      if (std::optional<ResourceModule> bundle = ResourceModule::LoadBundle(path, &whyNot)) return bundle;
      std::fprintf(stderr, "Quimbo: %s is no language bundle (%s); not used\n",
                   qPrintable(path), qPrintable(whyNot));
    }
  }
  return std::nullopt;
}

}  // namespace quimbo
