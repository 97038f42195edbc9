// The interface language: the identifier from the environment, the two bundle names, the search
// of the bundle folders and the refusal of files that are no bundle.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/language.h"

namespace quimbo {
namespace {

TEST(Language, LocaleNamesMapToLanguageIds) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"de_DE.UTF-8", 0x0407}, {"de", 0x0407},        {"de_AT", 0x0407},       {"en_US.UTF-8", 0x0409},
      {"en_GB.UTF-8", 0x0809}, {"en", 0x0409},        {"fr_FR@euro", 0x040C},  {"es_ES", 0x0C0A},
      {"zh_CN.GB2312", 0x0804}, {"zh_TW", 0x0404},    {"pt_BR", 0x0416},       {"pt_PT", 0x0816},
      {"nb_NO", 0x0414},       {"ja_JP.eucJP", 0x0411}, {"el_GR", 0x0408},     {"C", 0xFFFF},
      {"C.UTF-8", 0xFFFF},     {"POSIX", 0xFFFF},     {"", 0xFFFF},            {"xx_YY", 0xFFFF},
  };
  for (const auto& [locale, id] : cases) EXPECT_EQ(LanguageIdFromLocale(locale), id) << locale;
}

TEST(Language, TheFirstVariableThatIsSetDecides) {
  struct Case {
    const char *language, *lcAll, *lcMessages, *lang;  // nullptr: unset
    uint16_t id;
  };
  const Case cases[] = {
      {"de:en", "fr_FR", "it_IT", "es_ES", 0x0407},
      {"", "fr_FR.UTF-8", "it_IT", "es_ES", 0x040C},
      {nullptr, nullptr, "it_IT", "de_DE", 0x0410},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", 0x0407},
      {nullptr, "C", nullptr, "de_DE", 0xFFFF},
      {nullptr, nullptr, nullptr, nullptr, 0xFFFF},
  };
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> saved[4];
  for (int i = 0; i < 4; ++i)
    if (const char* v = std::getenv(names[i])) saved[i] = v;
  for (const Case& c : cases) {
    const char* values[] = {c.language, c.lcAll, c.lcMessages, c.lang};
    for (int i = 0; i < 4; ++i) values[i] ? ::setenv(names[i], values[i], 1) : ::unsetenv(names[i]);
    EXPECT_EQ(UserInterfaceLanguage(), c.id) << (c.lang ? c.lang : "-");
  }
  for (int i = 0; i < 4; ++i) saved[i] ? ::setenv(names[i], saved[i]->c_str(), 1) : ::unsetenv(names[i]);
}

TEST(Language, TwoNamesInTheirOrder) {
  const std::tuple<uint16_t, const char*, const char*> cases[] = {
      {0x0407, "quimbo0407.dll", "quimbo0007.dll"},
      {0x0C0A, "quimbo0c0a.dll", "quimbo000a.dll"},
      {0x0804, "quimbo0804.dll", "quimbo0004.dll"},
      {0xFFFF, "quimboffff.dll", "quimbo03ff.dll"},
  };
  for (const auto& [id, first, second] : cases) {
    const auto names = LanguageBundleNames(id);
    EXPECT_EQ(names[0], first);
    EXPECT_EQ(names[1], second);
  }
}

class LanguageFolders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(beside.isValid() && data.isValid()); }
  static void Copy(const QString& from, const QString& to) {
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << qPrintable(to);
  }
  static void Write(const QString& to, const QByteArray& bytes) {
    QFile f(to);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  std::optional<ResourceModule> Select(uint16_t id) const {
    return CLanguage().SelectInterfaceLanguage(id, {beside.path(), data.path()});
  }
  QTemporaryDir beside, data;
};

TEST_F(LanguageFolders, TheFirstNameBesideTheProgramComesFirst) {
  Copy(GERMAN_BUNDLE, data.filePath("quimbo0407.dll"));
  Copy(GERMAN_BUNDLE, data.filePath("quimbo0007.dll"));
  std::optional<ResourceModule> m = Select(0x0407);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->BundlePath(), data.filePath("quimbo0407.dll"));
  m->Release();

  Copy(GERMAN_BUNDLE, beside.filePath("quimbo0007.dll"));
  m = Select(0x0407);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->BundlePath(), data.filePath("quimbo0407.dll")) << "the whole id before the primary language";
  m->Release();

  Copy(GERMAN_BUNDLE, beside.filePath("quimbo0407.dll"));
  m = Select(0x0407);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->BundlePath(), beside.filePath("quimbo0407.dll"));
  EXPECT_EQ(m->String(61204), QString::fromUtf8("Ausschalten"));
  m->Release();
}

TEST_F(LanguageFolders, ThePrimaryLanguageAloneIsTheSecondTry) {
  Copy(GERMAN_BUNDLE, beside.filePath("quimbo0004.dll"));
  std::optional<ResourceModule> m = Select(0x0804);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->BundlePath(), beside.filePath("quimbo0004.dll"));
  m->Release();
  EXPECT_FALSE(Select(0x0409)) << "nothing under the English names";
}

TEST_F(LanguageFolders, FilesThatAreNoBundleAreRefusedWithOneLine) {
  QFile self(QStringLiteral("/proc/self/exe"));
  ASSERT_TRUE(self.open(QIODevice::ReadOnly));
  QByteArray random(4096, '\0');
  for (qsizetype i = 0; i < random.size(); ++i) random[i] = char((i * 2654435761u) >> 13);
  const std::pair<const char*, QByteArray> cases[] = {
      {"an ELF program", self.read(1 << 20)},
      {"random bytes", random},
      {"a resource header and nothing else", QByteArray("qres\0\0\0\3", 8) + random},
      {"an empty file", QByteArray()},
  };
  for (const auto& [what, bytes] : cases) {
    Write(beside.filePath("quimbo0407.dll"), bytes);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Select(0x0407)) << what;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << what << ": " << err;
    EXPECT_NE(err.find("quimbo0407.dll is no language bundle"), std::string::npos) << err;
  }
  // A valid bundle under the second name is still found.
  Copy(GERMAN_BUNDLE, data.filePath("quimbo0007.dll"));
  ::testing::internal::CaptureStderr();
  std::optional<ResourceModule> m = Select(0x0407);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->BundlePath(), data.filePath("quimbo0007.dll"));
  m->Release();
}

}  // namespace
}  // namespace quimbo
