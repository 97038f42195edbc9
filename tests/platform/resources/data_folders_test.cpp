// The data folders of the XDG base directory rules, as a table of environments.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/resources/data_folders.h"

namespace quimbo {
namespace {

// env is filled by position: the user's data folder, the colon-separated system folders, then the
// home folder. The order of expected counts too: the user's folder, if there is one, then the
// system's, then the installed one unless a system folder already is that folder.
struct FolderCase {
  const char* what;
  DataFolderEnvironment env;
  QString installed;
  QStringList expected;
};

TEST(DataFolders, FollowTheBaseDirectoryRules) {
  const QString inst = QStringLiteral("/opt/q/share/quimbo");
  // In the third row "x:/c::y" splits into "x", "/c", an empty entry and "y". Only "/c" is
  // absolute, so it alone gives a system folder.
  const std::vector<FolderCase> cases = {
      {"nothing set: the defaults", {"", "", "/home/u"}, inst,
       {"/home/u/.local/share/quimbo", "/usr/local/share/quimbo", "/usr/share/quimbo", inst}},
      {"both set, in their order", {"/d/home", "/a:/b/", "/home/u"}, inst,
       {"/d/home/quimbo", "/a/quimbo", "/b/quimbo", inst}},
      {"relative entries are ignored", {"rel/data", "x:/c::y", "/home/u"}, inst,
       {"/home/u/.local/share/quimbo", "/c/quimbo", inst}},
      {"no home and a relative data home: no user folder", {"rel", "/c", ""}, inst, {"/c/quimbo", inst}},
      {"the installed folder among the system's is listed once, first", {"/h", "/usr/share:/opt/q/share", ""},
       "/usr/share/quimbo/", {"/h/quimbo", "/usr/share/quimbo", "/opt/q/share/quimbo"}},
      {"repeated system folders once", {"/h", "/s:/s/:/s/../s", ""}, "", {"/h/quimbo", "/s/quimbo"}},
  };
  for (const FolderCase& c : cases) {
    EXPECT_EQ(QuimboDataFolders(c.env, c.installed), c.expected) << c.what;
  }
}

TEST(DataFolders, AFolderReachedThroughALinkIsListedOnce) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  ASSERT_TRUE(QDir(root.path()).mkpath("real/quimbo"));
  ASSERT_TRUE(QFile::link(root.filePath("real"), root.filePath("link")));
  const DataFolderEnvironment env{root.filePath("real"), root.filePath("link"), ""};
  // The two paths differ as text, so only resolving the link shows that they are one folder. The
  // entry that stays is the data home's, spelled as it was given.
  EXPECT_EQ(QuimboDataFolders(env, ""), QStringList{root.filePath("real/quimbo")});
}

}  // namespace
}  // namespace quimbo
