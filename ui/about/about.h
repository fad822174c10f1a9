#pragma once
// The About dialog: name, version, credits, a picture and the home-page link.

#include <QDialog>

namespace kl {

class TFormAbout final : public QDialog {
  Q_OBJECT
public:
  explicit TFormAbout(QWidget* parent = nullptr);
};

}  // namespace kl
