#pragma once
// TUpDown: the up-down arrows bound to an edit that holds a whole number.
#include <QWidget>

class QLineEdit;
class QToolButton;

// Up and down arrows beside an edit: each step moves the edit's number by one between a minimum and a
// maximum. Only digits are typed into the edit, but it stays free text otherwise (empty, above the maximum):
// the arrows and position() read what it holds. Up and Down step in the edit as on the control; other keys
// sent to the control reach the edit.
class TUpDown : public QWidget {
    Q_OBJECT
  public:
    explicit TUpDown(QLineEdit *associate, QWidget *parent = nullptr);

    QLineEdit *associate() const { return m_edit; }
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void setMinimum(int v);
    void setMaximum(int v);
    void setRange(int minimum, int maximum);
    // The edit's number, kept between minimum and maximum; the minimum when the edit holds no number.
    int position() const;
    void setPosition(int v);

  public slots:
    void stepUp();
    void stepDown();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    bool stepKey(int key); // true when the key is Up or Down and has stepped
    static bool typesNonDigit(const QKeyEvent *event);

    QLineEdit *m_edit;
    QToolButton *m_up;
    QToolButton *m_down;
    int m_min = 0;
    int m_max = 100;
};
