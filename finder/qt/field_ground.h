#pragma once
// The ground a settings field is drawn on: light red while its text is not
// valid as typed, amber while the unit reports another value than was set
// (red shows above amber), the dialog's own otherwise. Drawn through the
// palette, which keeps the field's font as it is. The properties "invalid"
// and "differs" say which.

class QWidget;

void PaintGround(QWidget* field, bool invalid, bool differs);
