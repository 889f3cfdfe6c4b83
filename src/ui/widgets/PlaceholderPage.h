#pragma once
// PlaceholderPage: a page shown where a window is not built yet.
#include <QWidget>

namespace qv {

// A page whose window is not part of this build yet: it shows the page's caption and says so.
class PlaceholderPage : public QWidget {
    Q_OBJECT
  public:
    PlaceholderPage(const QString &caption, int tag, QWidget *parent = nullptr);
};

} // namespace qv
