#pragma once
// The log view's lines. The program only appends lines and clears the view;
// the model hands lines over in batches, and each batch goes into the view
// as one edit, so a long read does not repaint the view for every record.

#include <QStringList>

class QPlainTextEdit;

class LogView {
public:
    explicit LogView(QPlainTextEdit* edit);

    void Append(const QStringList& lines);
    void Clear();
    // Every line of the view.
    QStringList Lines() const;

private:
    bool HasNoLine() const;

    QPlainTextEdit* edit_;
    bool empty_ = false;  // cleared: holds no line at all (not even an empty one)
};
