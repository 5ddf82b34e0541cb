#pragma once
// The log view's lines. The program only appends lines and clears the view;
// appended lines are gathered and shown a few times a second, so a long read
// does not repaint the view for every record. Whatever reads or changes the
// view's text goes through here, so it always sees every line in order.

#include <QElapsedTimer>
#include <QStringList>

class QPlainTextEdit;

class LogView {
public:
    explicit LogView(QPlainTextEdit* edit);

    void AppendLine(const QString& line);
    void Clear();
    // Shows the gathered lines now.
    void Flush();
    // Every line of the view, gathered ones included.
    QStringList Lines();

    static constexpr int FlushIntervalMs = 200;

private:
    bool HasNoLine() const;

    QPlainTextEdit* edit_;
    QStringList pending_;
    QElapsedTimer sinceFlush_;
    bool empty_ = false;  // cleared: holds no line at all (not even an empty one)
};
