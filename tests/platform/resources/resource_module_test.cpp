/*
 * Checks that a resource module gives the same texts whether it is read from a resource root or
 * from a bundle file loaded at run time. ExpectBundleTexts holds the shared expectations, and a
 * test for each source runs it. Releasing one load ends its texts but leaves those of a second
 * load of the same file.
 */
#include "platform/resources/resource_module.h"

#include <gtest/gtest.h>

namespace quimbo {
namespace {

void ExpectBundleTexts(const ResourceModule& m) {
  EXPECT_EQ(m.String(128), "Quimbo ES") << "a CR before the newline is no part of the text";
  EXPECT_EQ(m.String(61204), "Apagar");
  EXPECT_EQ(m.String(61230), "Volumen");
  // Qt compares a null and an empty string as equal, so these checks accept either for an id
  // without text.
  EXPECT_EQ(m.String(61231), QString());
  EXPECT_EQ(m.String(61232), QString()) << "a line without a tab holds no text";
  EXPECT_EQ(m.String(61233), QString::fromUtf8("Barra\tde b\xc3\xbasqueda")) << "only the first tab separates";
  EXPECT_TRUE(m.Bitmap(132).isNull());
  EXPECT_FALSE(m.HasBitmap(132));
}

TEST(ResourceModule, ProgramModuleIsOneModule) {
  EXPECT_TRUE(ResourceModule::Program().IsProgram());
  EXPECT_EQ(ResourceModule::Program(), ResourceModule::Program());
  EXPECT_FALSE(ResourceModule::AtRoot(":/moduletest/quimbo").IsProgram());
#if QUIMBO_HAVE_RESOURCES
  // The bundle uses the same ids with other contents: 61233 is another text there, and bitmap 132
  // is absent.
  EXPECT_EQ(ResourceModule::Program().String(128), "Quimbo");
  EXPECT_EQ(ResourceModule::Program().String(61233), "Seeking bar");
  EXPECT_EQ(ResourceModule::Program().Bitmap(132).size(), QSize(300, 520));
#endif
}

TEST(ResourceModule, StringTableLinesParse) { ExpectBundleTexts(ResourceModule::AtRoot(":/moduletest/quimbo")); }

TEST(ResourceModule, BundleFileLoadsServesAndReleases) {
  std::optional<ResourceModule> bundle = ResourceModule::LoadBundle(TEST_BUNDLE);
  ASSERT_TRUE(bundle.has_value());
  EXPECT_FALSE(bundle->IsProgram());
  ExpectBundleTexts(*bundle);
  std::optional<ResourceModule> again = ResourceModule::LoadBundle(TEST_BUNDLE);
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(bundle->Root(), again->Root()) << "each load has a root of its own";
  bundle->Release();
  // A released module still answers, with an empty string.
  EXPECT_EQ(bundle->String(61204), QString());
  EXPECT_EQ(again->String(61204), "Apagar");
  again->Release();

  EXPECT_FALSE(ResourceModule::LoadBundle(TEST_NOT_A_BUNDLE).has_value());
  EXPECT_FALSE(ResourceModule::LoadBundle("/nonexistent/quimbo0409.rcc").has_value());
  EXPECT_FALSE(ResourceModule::LoadBundle("/tmp").has_value());
}

}  // namespace
}  // namespace quimbo
