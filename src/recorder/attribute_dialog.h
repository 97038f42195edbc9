// The recording attributes dialog, built from dialog 140 of a resource module (its controls
// placed in dialog units, turned into pixels by the dialog's font), and its procedure: the
// choices from and to [Recording], the user-defined rate, the new recording on the wave device.
// UI thread only; runs modally while the view's timer goes on.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <string>

#include "platform/resources/resource_module.h"
#include "recorder/recorder_state.h"

class QAbstractButton;
class QButtonGroup;
class QLineEdit;

namespace quimbo {

class CAttributeDialog : public QDialog {
 public:
  struct Host {
    RecorderState* state = nullptr;
    WaveDevice* device = nullptr;
    std::string settingsPath;
    // A message box owned by the dialog: text and caption.
    std::function<void(QWidget* owner, const QString& text, const QString& caption)> warn;
  };

  CAttributeDialog(const DialogTemplate& dialog, Host host, QWidget* parent);

  QAbstractButton* Button(int id) const;  // a radio button, OK (1) or Cancel (2); nullptr if none
  QLineEdit* UserRateEdit() const { return userRate_; }

  // OK: the checks and steps of the dialog procedure; the dialog closes only when they succeed.
  void accept() override;

 private:
  void Choose(int id);

  Host host_;
  std::map<int, QAbstractButton*> buttons_;
  QLineEdit* userRate_ = nullptr;
};

// The dialog of `module` (the program's own where the module has none).
DialogTemplate AttributeDialogTemplate(const ResourceModule& module);

}  // namespace quimbo
