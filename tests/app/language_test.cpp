// The interface language: the identifier from the environment, the two bundle names, the search
// of the bundle folders and the refusal of files that are no bundle.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/language.h"

namespace quimbo {
namespace {

// Follows the choice of language step by step: a locale name becomes a 16-bit identifier, the
// environment picks which locale counts, the identifier gives two file names, and those names are
// looked up in two temporary folders. The later tests put foreign, damaged or oversized files
// under a bundle name and count the lines on stderr, one for each refused file. A module that was
// selected is released before the file under its name is replaced.
TEST(Language, LocaleNamesMapToLanguageIds) {
  // What follows a dot or an at sign does not change the result: fr_FR@euro gives 0x040C. A bare
  // language gets a default region, so en equals en_US, and de_AT shares the identifier of de_DE.
  // 0xFFFF means no language: C, POSIX, empty or unknown names.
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
  // In the first row only the first entry of the list de:en counts. In the second an empty
  // LANGUAGE is passed over like an unset one. In the fifth LC_ALL=C ends the search with 0xFFFF,
  // although LANG names German.
  const Case cases[] = {
      {"de:en", "fr_FR", "it_IT", "es_ES", 0x0407},
      {"", "fr_FR.UTF-8", "it_IT", "es_ES", 0x040C},
      {nullptr, nullptr, "it_IT", "de_DE", 0x0410},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", 0x0407},
      {nullptr, "C", nullptr, "de_DE", 0xFFFF},
      {nullptr, nullptr, nullptr, nullptr, 0xFFFF},
  };
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  // Copies, not pointers: a later setenv may invalidate what getenv returned.
  std::optional<std::string> saved[4];
  for (int i = 0; i < 4; ++i)
    if (const char* v = std::getenv(names[i])) saved[i] = v;
  for (const Case& c : cases) {
    const char* values[] = {c.language, c.lcAll, c.lcMessages, c.lang};
    for (int i = 0; i < 4; ++i) values[i] ? ::setenv(names[i], values[i], 1) : ::unsetenv(names[i]);
    EXPECT_EQ(UserInterfaceLanguage(), c.id) << (c.lang ? c.lang : "-");
  }
  // The checks above are EXPECTs, which do not leave the test, so this restoring loop runs even
  // after a mismatch.
  for (int i = 0; i < 4; ++i) saved[i] ? ::setenv(names[i], saved[i]->c_str(), 1) : ::unsetenv(names[i]);
}

TEST(Language, TwoNamesInTheirOrder) {
  // The second name keeps the low ten bits of the identifier: 0x0C0A & 0x03FF is 0x000A, and
  // 0xFFFF becomes 0x03FF. Both are written as four lower-case hex digits.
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
    // QFile::copy does not overwrite, so an earlier file has to go first.
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << qPrintable(to);
  }
  static void Write(const QString& to, const QByteArray& bytes) {
    // WriteOnly truncates an older file, and the destructor closes this one on return, so a
    // following Select sees exactly these bytes.
    QFile f(to);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  std::optional<ResourceModule> Select(uint16_t id) const {
    // The order of the list is the order of the search; an empty result means that no bundle was
    // accepted.
    return CLanguage().SelectInterfaceLanguage(id, {beside.path(), data.path()});
  }
  QTemporaryDir beside, data;
};

// The name outranks the folder: quimbo0407.dll in the second folder beats quimbo0007.dll in the
// first. Only between files of the same name does the first folder win, as the last step shows.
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
  // German contents under a Chinese name are accepted, so the file name alone decides the match.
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
  // A fixed formula instead of a random generator gives the same bytes in every run.
  for (qsizetype i = 0; i < random.size(); ++i) random[i] = char((i * 2654435761u) >> 13);
  // The header case passes its length of 8 explicitly, since the zeros inside the literal would
  // otherwise end it after "qres".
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
  // The first folder still holds the empty file of the last case, so the search has to go on after
  // a refusal.
  std::optional<ResourceModule> m = Select(0x0407);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->BundlePath(), data.filePath("quimbo0007.dll"));
  m->Release();
}

// A bundle is data from anywhere: whatever one byte of it says, it is refused with one line or
// serves what it holds, and never makes the program read outside it. Every byte of its first
// kilobyte (the header and the first entries with their sizes) and of its tree and names at the
// end is set to 0xCB (the field report's value), to 0 and to its complement in turn.
TEST_F(LanguageFolders, EveryDamagedByteOfTheBundleIsRefusedWithOneLineOrServes) {
  QFile file(QStringLiteral(GERMAN_BUNDLE));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray good = file.readAll();
  ASSERT_GT(good.size(), 2048);
  // Bytes 8 to 11 hold the offset of the tree, highest byte first: 00 01 20 00 would give 0x12000.
  // The first byte is widened before its shift because 0x80 << 24 does not fit an int.
  const qint64 tree = qint64(quint8(good[8])) << 24 | quint8(good[9]) << 16 | quint8(good[10]) << 8 | quint8(good[11]);
  std::vector<qsizetype> offsets;
  for (qsizetype i = 0; i < 1024; ++i) offsets.push_back(i);
  for (qsizetype i = qsizetype(tree); i < good.size(); ++i) offsets.push_back(i);
  int served = 0, refused = 0;
  for (const qsizetype at : offsets) {
    // The mask keeps the complement within one byte: 0x12 gives 0xED, not a negative int.
    for (const int value : {0xCB, 0x00, ~int(quint8(good[at])) & 0xFF}) {
      // Writing the value already there would only test the good bundle again.
      if (quint8(good[at]) == value) continue;
      SCOPED_TRACE(QStringLiteral("byte %1 set to 0x%2").arg(at).arg(value, 2, 16, QLatin1Char('0')).toStdString());
      // Each round starts from the good bytes, so damage never adds up.
      QByteArray bad = good;
      bad[at] = char(value);
      Write(beside.filePath("quimbo0407.dll"), bad);
      ::testing::internal::CaptureStderr();
      std::optional<ResourceModule> m = Select(0x0407);
      const std::string err = ::testing::internal::GetCapturedStderr();
      // The answers are not compared, since the changed byte may lie in any of them; the calls
      // only have to return.
      if (m) {
        // What a start asks of a bundle.
        m->String(61204);
        m->Menu(145);  // the skin menu
        m->Dialog(140);
        m->Bitmap(132);  // the atlas
        m->Release();
        ++served;
        EXPECT_TRUE(err.empty()) << err;
      } else {
        ++refused;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      }
    }
  }
  // Both counts must be above zero, or the loop would have exercised just one of its two branches.
  EXPECT_GT(refused, 0);
  EXPECT_GT(served, 0) << "a changed letter of a text is still a bundle";
}

// A bundle may declare no more than a few hundred controls in a dialog or items in a menu (the
// program's own have a few dozen): 50 000 controls or 100 000 items are refused with one line.
TEST_F(LanguageFolders, ABundleDeclaringThousandsOfControlsOrItemsIsRefused) {
  struct Row {
    const char* file;
    QByteArray text;
    const char* why;
  };
  QByteArray dialog = "dialog\tInfo\t200\t100\n", menu;
  for (int i = 0; i < 50000; ++i) dialog += "-1\tstatic\t1\t1\t1\t1\tx\n";
  for (int i = 0; i < 100000; ++i) menu += "40001\tSkin\n";
  for (const Row& row : {Row{"dialog/140.txt", dialog, "dialog/140.txt has more than 256 controls"},
                         Row{"menu/145.txt", menu, "menu/145.txt has more than 256 items"}}) {
    SCOPED_TRACE(row.file);
    // A new folder for each row keeps the dialog file out of the menu's bundle.
    QTemporaryDir source;
    ASSERT_TRUE(QDir(source.path()).mkpath(QStringLiteral("quimbo/dialog")) &&
                QDir(source.path()).mkpath(QStringLiteral("quimbo/menu")));
    Write(source.filePath(QStringLiteral("quimbo/strings.txt")), "61204\tAus\n");
    Write(source.filePath(QStringLiteral("quimbo/") + row.file), row.text);
    Write(source.filePath(QStringLiteral("b.qrc")), QByteArray("<RCC><qresource prefix=\"/\"><file>quimbo/strings.txt</file><file>quimbo/") +
                                                     row.file + "</file></qresource></RCC>\n");
    QProcess rcc;
    rcc.setWorkingDirectory(source.path());
    // The real resource compiler builds the file, so its structure is valid and the number of
    // entries is the reason left to refuse it.
    rcc.start(QStringLiteral(RCC_TOOL), {QStringLiteral("--binary"), QStringLiteral("--output"),
                                          beside.filePath("quimbo0407.dll"), QStringLiteral("b.qrc")});
    ASSERT_TRUE(rcc.waitForFinished(60000) && rcc.exitCode() == 0) << rcc.readAllStandardError().toStdString();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Select(0x0407));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(row.why), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace quimbo
