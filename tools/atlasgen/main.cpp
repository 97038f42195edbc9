// quimbo_atlasgen: draws the built-in skin atlas, the extra skins and the program icon.
// See tools/README.md for the command line.
#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "labels.h"
#include "skin_painter.h"

namespace {

// Hands back exit code 2, so main can end with "return Usage()"; a picture that cannot be written
// ends the program with 1 instead.
int Usage() {
  std::fprintf(stderr,
               "usage: quimbo_atlasgen [--lang CODE] [--atlas OUT.bmp] [--skin NAME OUT.bmp]... [--icon OUT.png]\n"
               "                       [--icon-size N]   (--lang: the words of the atlases after it; en, de;\n"
               "                                          --icon-size: of the icons after it)\n"
               "       quimbo_atlasgen --preview NAME OUT.png   (the face with sample state, to look at)\n"
               "       quimbo_atlasgen --list\n");
  return 2;
}

// The suffix picks the writer: .bmp in any letter case goes to WriteBmp24, and for other names Qt
// chooses the format from the suffix.
bool Save(const QImage& image, const QString& path) {
  QString error;
  const bool ok = path.endsWith(".bmp", Qt::CaseInsensitive) ? atlasgen::WriteBmp24(image, path, &error)
                                                              : image.save(path, nullptr);
  if (!ok) std::fprintf(stderr, "quimbo_atlasgen: cannot write %s: %s\n", qPrintable(path), qPrintable(error));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a platform; the generator never shows a window.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) return Usage();

  // One picture to write. The pointers are followed after the parse, so the themes and labels
  // behind them must stay in place until then.
  struct Job {
    const atlasgen::Theme* theme;  // nullptr: the icon
    const atlasgen::Labels* words;
    QString out;
    int iconSize;  // the --icon-size given before this --icon
  };
  QList<Job> jobs;
  // iconSize and words are running settings that each job copies when queued: in "--atlas a.bmp
  // --lang de --atlas b.bmp" the first atlas keeps the English words.
  int iconSize = 64;
  const atlasgen::Labels* words = &atlasgen::EnglishLabels();
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--list") {
      // Ends the program here, so pictures queued by earlier options are not painted.
      for (const atlasgen::Theme& t : atlasgen::Themes()) std::printf("%s\n", qPrintable(t.name));
      return 0;
    } else if (a == "--lang" && i + 1 < args.size()) {
      words = atlasgen::FindLabels(args[++i]);
      if (!words) return Usage();
    } else if (a == "--atlas" && i + 1 < args.size()) {
      jobs.append({&atlasgen::Themes().front(), words, args[++i], 0});
    } else if (a == "--skin" && i + 2 < args.size()) {
      const atlasgen::Theme* t = atlasgen::FindTheme(args[i + 1]);
      if (!t) {
        std::fprintf(stderr, "quimbo_atlasgen: no skin named %s (try --list)\n", qPrintable(args[i + 1]));
        return 2;
      }
      jobs.append({t, words, args[i + 2], 0});
      i += 2;
    } else if (a == "--preview" && i + 2 < args.size()) {
      const atlasgen::Theme* t = atlasgen::FindTheme(args[i + 1]);
      if (!t) return Usage();
      // Painted at once rather than queued, so it is written before the queued pictures and stays
      // on disk if a later option is wrong.
      if (!Save(atlasgen::PaintPreview(atlasgen::PaintAtlas(*t, *words)), args[i + 2])) return 1;
      i += 2;
    } else if (a == "--icon" && i + 1 < args.size()) {
      jobs.append({nullptr, words, args[++i], iconSize});
    } else if (a == "--icon-size" && i + 1 < args.size()) {
      bool ok = false;
      iconSize = args[++i].toInt(&ok);
      // Text that is not a number clears ok; 16 and 1024 themselves are accepted.
      if (!ok || iconSize < 16 || iconSize > 1024) return Usage();
    } else {
      return Usage();
    }
  }
  // Runs once the whole line has parsed, so a bad option leaves no queued picture written. The
  // first failed write stops the rest.
  for (const Job& j : jobs)
    if (!Save(j.theme ? atlasgen::PaintAtlas(*j.theme, *j.words) : atlasgen::PaintIcon(j.iconSize), j.out)) return 1;
  return 0;
}
