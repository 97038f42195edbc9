// A resource module: where bitmaps and strings are looked up by id. The program's own module is
// its compiled-in Qt resources under :/quimbo; a language bundle is a data-only resource file
// (.rcc) registered under a root of its own and holding the same ids. Nothing in a bundle runs.
//
// Layout inside a module root R:  R/bitmap/<id>.bmp,  R/strings.txt ("id<TAB>text" lines),
// R/menu/<id>.txt (one item a line: "command<TAB>text", "-" a separator),
// R/dialog/<id>.txt (a "dialog<TAB>caption<TAB>w<TAB>h" line, then one control a line:
// "id<TAB>kind<TAB>x<TAB>y<TAB>w<TAB>h<TAB>text"). In every text file "#" starts a comment line.
//
// A module answers only for what it holds; callers that want the program's resource where a
// bundle lacks one ask ResourceModule::Program() next (a bundle may carry only some of them).
#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace quimbo {

struct MenuItem {
  int command = 0;  // 0 for a separator
  QString text;
  bool separator = false;
};

struct DialogControl {
  int id = -1;   // -1: a control without an id
  QString kind;  // group, radio, edit, static, default, button
  int x = 0, y = 0, w = 0, h = 0;  // dialog units
  QString text;
};

struct DialogTemplate {
  QString caption;
  int w = 0, h = 0;
  std::vector<DialogControl> controls;
};

class ResourceModule {
 public:
  // The program's own resources.
  static ResourceModule Program();
  // A module over resources already in the resource tree under root (for example ":/lang/es").
  static ResourceModule AtRoot(const QString& root);
  // Registers the bundle file under a root of its own; nothing when the file is not a resource
  // file or holds no module. A bundle is checked before it serves anything: a resource file of
  // at most 32 MiB whose every resource of ours parses (the atlas a 300 x 520 BMP, the texts
  // UTF-8 in their layouts); whyNot says what was wrong with a file that exists.
  static std::optional<ResourceModule> LoadBundle(const QString& rccPath, QString* whyNot = nullptr);

  // Unregisters a loaded bundle; afterwards it serves nothing. Does nothing for the program.
  void Release();

  bool IsProgram() const;
  QString Root() const;
  QString BundlePath() const;

  // A null image or an empty text when the module has no such resource.
  QImage Bitmap(int id) const;
  QString String(int id) const;
  bool HasBitmap(int id) const;
  // Nothing when the module has no such menu or dialog.
  std::optional<std::vector<MenuItem>> Menu(int id) const;
  std::optional<DialogTemplate> Dialog(int id) const;

  friend bool operator==(const ResourceModule& a, const ResourceModule& b) { return a.state_ == b.state_; }

 private:
  struct State;
  explicit ResourceModule(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace quimbo
