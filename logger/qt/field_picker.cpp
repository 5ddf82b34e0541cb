/*
 * Focus, clicks and the navigation keys all end in SelectField, which makes a section current and
 * highlights it. Other keys go on to QDateTimeEdit.
 */
#include "logger/qt/field_picker.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLineEdit>

FieldPicker::FieldPicker(QWidget* parent) : QDateTimeEdit(parent)
{
    lineEdit()->installEventFilter(this);
}

void FieldPicker::SelectField(int index)
{
    // With no sections the upper bound below would be -1, under the lower one, which std::clamp
    // does not allow.
    if (sectionCount() == 0)
        return;
    // Left on the first field asks for -1 and gets 0: the ends hold, without wrapping.
    setCurrentSectionIndex(std::clamp(index, 0, sectionCount() - 1));
    setSelectedSection(currentSection());
}

void FieldPicker::SelectFieldAtCursor()
{
    SelectField(currentSectionIndex());
}

void FieldPicker::focusInEvent(QFocusEvent* event)
{
    QDateTimeEdit::focusInEvent(event);
    SelectFieldAtCursor();
}

bool FieldPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && !lineEdit()->hasSelectedText())
        SelectFieldAtCursor();  // a click, not a drag over the text
    return QDateTimeEdit::eventFilter(watched, event);
}

void FieldPicker::keyPressEvent(QKeyEvent* event)
{
    // Keypad arrows carry KeypadModifier and still navigate; Shift or Ctrl combinations keep Qt's
    // handling.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Home: SelectField(0); return;
    case Qt::Key_End: SelectField(sectionCount() - 1); return;
    case Qt::Key_Left: SelectField(currentSectionIndex() - 1); return;
    case Qt::Key_Right: SelectField(currentSectionIndex() + 1); return;
    default: break;
    }
    QDateTimeEdit::keyPressEvent(event);
}
