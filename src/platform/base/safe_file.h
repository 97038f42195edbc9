// Replacing a file so that readers and a crash only ever see the old file or the new one whole.
//
// The new contents go to a file beside the target that has no name while it is written (an
// O_TMPFILE, where the file system has them), are flushed to disk, get a name only to be renamed
// over the target, and then the folder is flushed. A replaced file keeps its mode; a new file
// gets 0666 less the process's file-creation mask (applied by the kernel, never changed). A
// symbolic link stays a link: the file it names is replaced, or made when the link dangles. What
// exists but is no regular file (a folder, a device) is never replaced. On any failure the old
// file is untouched and nothing is left beside it.
//
// Where a file system refuses O_TMPFILE the temporary file is named ".NAME.quimbo-new-PID-N";
// a kill leaves it, and the next save into that folder removes such files that are ours (same
// owner) and whose writer is gone or older than this process.
//
// Threading: one writer per thread; writers of different targets are independent.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quimbo::files {

class SafeWriter {
 public:
  // Opens the temporary file for `target`; `Error()` says whether that failed.
  explicit SafeWriter(const std::string& target);
  ~SafeWriter();  // abandons the write unless it was committed
  SafeWriter(const SafeWriter&) = delete;
  SafeWriter& operator=(const SafeWriter&) = delete;

  // Appends bytes; false (and Error() set) once anything failed. A failed writer stays failed.
  bool Write(const void* data, size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // Flushes, puts the new file in place of the target and flushes the folder. 0 or an errno.
  int Commit();
  // Drops the new contents; the target stays as it was.
  void Abort();

  int Error() const { return error_; }
  // The file that is (or will be) replaced: the target, or the end of its chain of links.
  const std::string& Destination() const { return destination_; }

 private:
  void Open(const std::string& target);
  void Fail(int error);
  void Release();  // closes and removes whatever is open

  std::string destination_;
  std::string folder_;
  std::string name_;       // the destination's name in folder_
  std::string tempName_;   // set while a named temporary file exists
  int dir_ = -1;
  int fd_ = -1;
  bool anonymous_ = false;  // an O_TMPFILE with no name yet
  int error_ = 0;
};

// Writes `bytes` as the new contents of `target`. 0 or an errno.
int WriteFileSafely(const std::string& target, std::string_view bytes);

// mkdir -p for the folders our files go into: each folder made is private to the user (0700).
// 0 when `folder` is then a folder, else the errno of the step that failed (ENOTDIR for a file).
int MakePrivateFolders(const std::string& folder);

namespace testing {
// Makes writers use named temporary files as on a file system without O_TMPFILE.
void SetNoAnonymousFiles(bool on);
// Called after the contents are flushed and before the file takes the target's place; a false
// answer abandons the write as an interruption would.
void SetBeforeRename(std::function<bool()> hook);
}  // namespace testing

}  // namespace quimbo::files
