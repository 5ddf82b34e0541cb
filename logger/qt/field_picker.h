#pragma once
// The search's date and time picker, edited field by field: the field the
// cursor stands in is always selected whole, so typed digits replace it and
// move on to the next field once it is full ("003000" is 00:30:00). Left
// and Right go to the field before and after, Home and End to the first and
// last; Up, Down and the arrows step the selected field.

#include <QDateTimeEdit>

class FieldPicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit FieldPicker(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Clicks land on the text's own edit: the field clicked is selected
    // once the click has placed the cursor.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectField(int index);
    void SelectFieldAtCursor();
};
