#pragma once
// LoginBackground: the drawn background of the login window.
#include <QWidget>

namespace qv {

// The picture behind the login window: a deep blue gradient with soft light bands, drawn to fit any size.
class LoginBackground : public QWidget {
    Q_OBJECT
  public:
    explicit LoginBackground(QWidget *parent = nullptr);

  protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace qv
