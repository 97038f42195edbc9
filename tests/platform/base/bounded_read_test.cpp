// Reading a file whole: what is not a regular file is refused at once (a FIFO without a writer
// would block its open for ever, /dev/zero never ends), and so is a file past the limit.
#include "platform/base/bounded_read.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace quimbo {
namespace {

namespace fs = std::filesystem;

class BoundedRead : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quimbo-read-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(BoundedRead, ReadsARegularFileUpToTheLimitAndRefusesTheRest) {
  std::ofstream(Path("ten")) << "0123456789";
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Path("zero"));
  fs::create_symlink(Path("ten"), Path("link"));
  fs::create_directory(Path("folder"));
  struct Row {
    const char* name;
    size_t limit;
    int error;
    const char* bytes;
  };
  for (const Row& row : {Row{"ten", 10, 0, "0123456789"}, Row{"link", 10, 0, "0123456789"},
                         Row{"ten", 9, EFBIG, ""}, Row{"missing", 10, ENOENT, ""},
                         Row{"fifo", 10, files::kNotRegularFile, ""}, Row{"zero", 10, files::kNotRegularFile, ""},
                         Row{"folder", 10, files::kNotRegularFile, ""}}) {
    SCOPED_TRACE(std::string(row.name) + " limit " + std::to_string(row.limit));
    std::string bytes = "left over";
    EXPECT_EQ(files::ReadRegularFile(Path(row.name), row.limit, bytes), row.error);
    EXPECT_EQ(bytes, row.bytes);
  }
  EXPECT_EQ(files::ReadErrorText(files::kNotRegularFile), "not a regular file (a pipe, a device or a folder)");
  EXPECT_EQ(files::ReadErrorText(EFBIG), "File too large");
}

}  // namespace
}  // namespace quimbo
