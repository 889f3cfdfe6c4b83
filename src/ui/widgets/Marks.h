#pragma once
// The valid / invalid entry marks, and the marks shown beside the checked fields of a window.
#include <QHash>
#include <QPixmap>

class QEvent;
class QLabel;
class QWidget;

namespace qv {

// The entry marks of the main window's image list: image 0 marks an invalid entry (a red cross), image 1 a
// valid one (a green tick). 16 × 16 pixels.
QPixmap markPixmap(int index);

// The marks beside the checked fields of one window, on the panel that holds the fields: 10 pixels right of
// the field, at its top. Each mark is a label named after its field ("<field>Mark").
class EntryMarks {
  public:
    explicit EntryMarks(QWidget *canvas) : m_canvas(canvas) {}
    void set(QWidget *field, bool valid);
    void hide(const QWidget *field);
    // Puts a mark back beside its field after the field moved.
    void follow(const QWidget *field);
    // -1 no mark shown, 0 invalid, 1 valid.
    int markOf(const QWidget *field) const;

  private:
    QWidget *m_canvas;
    QHash<const QWidget *, QLabel *> m_marks;
};

// The focus leaves a field, not the window: a box or the wait window coming up is no leave.
bool isFieldLeave(const QEvent *e);
// Enter or Return without modifiers (the keypad's included).
bool isPlainEnter(const QEvent *e);

} // namespace qv
