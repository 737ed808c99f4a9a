#include "ui/timer/volume_popup.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace lumetto {

namespace {
// The pop-up has a look of its own, set here rather than in the application sheet because nothing
// else shares it.
constexpr const char* POPUP_STYLE = R"(
QDialog#VolumePopup {
  background-color: #F8F9FA;
  border: 2px solid #3498DB;
  border-radius: 8px;
}
QDialog#VolumePopup QSlider::groove:horizontal {
  height: 6px;
  background: #BDC3C7;
  border-radius: 3px;
}
QDialog#VolumePopup QSlider::handle:horizontal {
  width: 16px;
  height: 16px;
  margin: -5px 0;
  border-radius: 8px;
  background: #3498DB;
}
QPushButton#VolumeDoneButton {
  color: white;
  font-weight: bold;
  background-color: #3498DB;
  border: none;
  border-radius: 4px;
}
QPushButton#VolumeDoneButton:hover {
  background-color: #2980B9;
}
)";
}  // namespace

VolumePopup::VolumePopup(int value, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint),
      slider_(new QSlider(Qt::Horizontal, this)),
      value_label_(new QLabel(this)) {
  setObjectName(QStringLiteral("VolumePopup"));
  setWindowTitle(QStringLiteral("Volume"));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString::fromUtf8(POPUP_STYLE));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(15, 15, 15, 15);
  layout->setSpacing(8);

  auto* title = new QLabel(QStringLiteral("Metronome Volume"), this);
  title->setObjectName(QStringLiteral("PopupTitle"));
  layout->addWidget(title);

  slider_->setRange(0, 100);
  slider_->setValue(value);
  slider_->setMinimumWidth(200);
  layout->addWidget(slider_);

  value_label_->setObjectName(QStringLiteral("PopupValue"));
  value_label_->setAlignment(Qt::AlignCenter);
  value_label_->setText(QStringLiteral("%1%").arg(value));
  layout->addWidget(value_label_);

  auto* done = new QPushButton(QStringLiteral("Done"), this);
  done->setObjectName(QStringLiteral("VolumeDoneButton"));
  layout->addWidget(done);

  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    value_label_->setText(QStringLiteral("%1%").arg(v));
    emit value_changed(v);
  });
  connect(done, &QPushButton::clicked, this, &QDialog::close);
}

}  // namespace lumetto
