#pragma once
// LinkLabel: a label drawn as a link (blue, underlined, hand cursor) that reports clicks.
#include <QLabel>

namespace qv {

// A clickable link label. A disabled one is drawn grey and does not react; Enter or Space on a focused one
// clicks it, so the pager works from the keyboard too.
class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;

  private:
    void restyle();
};

} // namespace qv
