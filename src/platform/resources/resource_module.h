// A resource module: where bitmaps and strings are looked up by id. The program's own module is
// its compiled-in Qt resources under :/quimbo; a language bundle is a data-only resource file
// (.rcc) registered under a root of its own and holding the same ids. Nothing in a bundle runs.
//
// Layout inside a module root R:  R/bitmap/<id>.bmp,  R/strings.txt ("id<TAB>text" lines,
// "#" starts a comment line).
#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace quimbo {

class ResourceModule {
 public:
  // The program's own resources.
  static ResourceModule Program();
  // A module over resources already in the resource tree under root (for example ":/lang/es").
  static ResourceModule AtRoot(const QString& root);
  // Registers the bundle file under a root of its own; nothing when the file is not a resource
  // file or holds no module.
  static std::optional<ResourceModule> LoadBundle(const QString& rccPath);

  // Unregisters a loaded bundle; afterwards it serves nothing. Does nothing for the program.
  void Release();

  bool IsProgram() const;
  QString Root() const;
  QString BundlePath() const;

  // A null image or an empty text when the module has no such resource.
  QImage Bitmap(int id) const;
  QString String(int id) const;
  bool HasBitmap(int id) const;

  friend bool operator==(const ResourceModule& a, const ResourceModule& b) { return a.state_ == b.state_; }

 private:
  struct State;
  explicit ResourceModule(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace quimbo
