#include "logger/qt/log_view.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

LogView::LogView(QPlainTextEdit* edit) : edit_(edit)
{
    sinceFlush_.start();
}

void LogView::AppendLine(const QString& line)
{
    pending_.append(line);
    if (sinceFlush_.elapsed() >= FlushIntervalMs)
        Flush();
}

void LogView::Clear()
{
    pending_.clear();
    edit_->clear();
    empty_ = true;
    sinceFlush_.restart();
}

void LogView::Flush()
{
    sinceFlush_.restart();
    if (pending_.isEmpty())
        return;
    QScrollBar* bar = edit_->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    QTextCursor cursor(edit_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // A cleared view has no line yet: the first line goes into its one block.
    if (!HasNoLine())
        cursor.insertBlock();
    cursor.insertText(pending_.join(QChar::ParagraphSeparator));
    cursor.endEditBlock();
    empty_ = false;
    pending_.clear();
    if (atBottom)
        bar->setValue(bar->maximum());
}

bool LogView::HasNoLine() const
{
    return empty_ && edit_->document()->isEmpty();
}

QStringList LogView::Lines()
{
    Flush();
    if (HasNoLine())
        return {};
    QStringList lines;
    for (QTextBlock block = edit_->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}
