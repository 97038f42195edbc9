/*
 * Builds a modal dialog from a resource template and turns its radio buttons into the recorder's
 * rate, size and channel choices. The constructor makes the controls, then passes the stored
 * choices through Choose, the same path a click takes. Choose writes to the RecorderState behind
 * the host at once, not at OK, so that pointer must be set and outlive the dialog. OK checks a
 * user rate, opens a new recording, applies the format and saves the choices.
 */
#include "recorder/attribute_dialog.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>

#include "face/layout.h"
#include "recorder/wave_format.h"

namespace quimbo {

namespace {

// Dialog units: a quarter of the font's average character width across, an eighth of its
// height down.
struct DialogUnits {
  explicit DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The width of 52 letters over 26 is twice the average, and the 1 added before halving rounds
    // it: 390 px gives 15, then 16 / 2 = 8.
    baseX = (fm.horizontalAdvance(alphabet) / 26 + 1) / 2;
    baseY = fm.height();
  }
  QRect Rect(int x, int y, int w, int h) const {
    // Multiplying first keeps the fraction until the end: with baseX 7, x 3 gives 21 / 4 = 5,
    // where 7 / 4 first would give 3.
    return QRect(x * baseX / 4, y * baseY / 8, w * baseX / 4, h * baseY / 8);
  }
  int baseX, baseY;
};

// Both ends count, so the ids of a group must be consecutive.
bool InGroup(int id, int first, int last) { return id >= first && id <= last; }

}  // namespace

DialogTemplate AttributeDialogTemplate(const ResourceModule& module) {
  if (std::optional<DialogTemplate> own = module.Dialog(kDialogRecording)) return *own;
  return ResourceModule::Program().Dialog(kDialogRecording).value_or(DialogTemplate{});
}

CAttributeDialog::CAttributeDialog(const DialogTemplate& dialog, Host host, QWidget* parent)
    : QDialog(parent), host_(std::move(host)) {
  setWindowTitle(dialog.caption);
  setModal(true);
  const DialogUnits du(font());
  // Group boxes first, so the buttons inside them lie above them.
  for (const DialogControl& c : dialog.controls) {
    if (c.kind != QLatin1String("group")) continue;
    auto* box = new QGroupBox(c.text, this);
    box->setGeometry(du.Rect(c.x, c.y, c.w, c.h));
  }
  for (const DialogControl& c : dialog.controls) {
    const QRect r = du.Rect(c.x, c.y, c.w, c.h);
    QWidget* w = nullptr;
    if (c.kind == QLatin1String("radio")) {
      auto* radio = new QRadioButton(c.text, this);
      radio->setAutoExclusive(false);  // the procedure checks one button per group itself
      connect(radio, &QRadioButton::clicked, this, [this, id = c.id] { Choose(id); });
      buttons_[c.id] = radio;
      w = radio;
    } else if (c.kind == QLatin1String("edit")) {
      userRate_ = new QLineEdit(this);
      userRate_->setMaxLength(15);
      w = userRate_;
    } else if (c.kind == QLatin1String("static")) {
      w = new QLabel(c.text, this);
    } else if (c.kind == QLatin1String("default") || c.kind == QLatin1String("button")) {
      auto* button = new QPushButton(c.text, this);
      button->setDefault(c.kind == QLatin1String("default"));
      button->setAutoDefault(c.kind == QLatin1String("default"));
      // Id 1 is OK and any other push button cancels. accept is virtual, so the click reaches the
      // override below.
      connect(button, &QPushButton::clicked, this, c.id == 1 ? &QDialog::accept : &QDialog::reject);
      buttons_[c.id] = button;
      w = button;
    }
    if (w) {
      // A control lower than its size hint grows to it around its middle: 14 px against a hint of
      // 23 moves the top up 4 and the bottom down 5. Labels keep the template's height.
      w->setGeometry(r.height() < w->sizeHint().height() && c.kind != QLatin1String("static")
                         ? r.adjusted(0, -(w->sizeHint().height() - r.height()) / 2, 0,
                                      (w->sizeHint().height() - r.height() + 1) / 2)
                         : r);
      w->raise();
    }
  }
  setFixedSize(du.Rect(0, 0, dialog.w, dialog.h).size());

  // The stored choices (a missing or foreign id: the group's default), checked and kept.
  const RecordingChoices stored = LoadRecordingChoices(host_.settingsPath);
  // Runs after the controls are made, since Choose checks the buttons it finds in buttons_.
  Choose(stored.rate);
  Choose(stored.size);
  Choose(stored.channels);
}

QAbstractButton* CAttributeDialog::Button(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

// The id alone tells which group is meant; an id outside the three groups changes nothing.
void CAttributeDialog::Choose(int id) {
  RecorderState& s = *host_.state;
  int first = 0, last = 0;
  if (InGroup(id, kRate11025, kRateUser)) {
    s.rateChoice = id;
    first = kRate11025, last = kRateUser;
  } else if (InGroup(id, kSize8, kSize16)) {
    s.sizeChoice = id;
    first = kSize8, last = kSize16;
  } else if (InGroup(id, kMono, kStereo)) {
    s.channelChoice = id;
    first = kMono, last = kStereo;
  } else {
    return;
  }
  // With auto-exclusive off, a click on the checked button unchecks it, and this loop checks it
  // again. setChecked does not emit clicked, so Choose is not re-entered.
  for (int other = first; other <= last; ++other)
    if (QAbstractButton* b = Button(other)) b->setChecked(other == id);
}

void CAttributeDialog::accept() {
  RecorderState& s = *host_.state;
  // The rate is checked before the device is opened, so a bad one leaves no recording open.
  // Without an edit field the text read is empty.
  if (s.rateChoice == kRateUser && !ReadUserRate(userRate_ ? userRate_->text() : QString(), s)) {
    if (host_.warn) host_.warn(this, QStringLiteral("Invalid Sampling Rate!"), QStringLiteral("ERROR"));
    if (userRate_) userRate_->setFocus();
    return;
  }
  const uint16_t device = host_.device ? host_.device->OpenNewRecording() : 0;
  if (device == 0) {
    // The old dialog stayed open without a word; say why nothing happens.
    if (host_.warn) host_.warn(this, QStringLiteral("The wave device cannot be opened."), QStringLiteral("ERROR"));
    return;
  }
  // Stored before ApplyWaveFormat, which is handed no id except through the state.
  s.waveDeviceId = device;
  ApplyWaveFormat(s, *host_.device);
  s.formatShown = true;
  // A failed save is only logged: the recording is open by now, so the dialog still closes.
  if (!SaveRecordingChoices({s.rateChoice, s.sizeChoice, s.channelChoice}, host_.settingsPath))
    std::fprintf(stderr, "Quimbo: cannot save the recording choices to %s\n", host_.settingsPath.c_str());
  QDialog::accept();
}

}  // namespace quimbo
