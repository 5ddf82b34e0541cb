/*
 * Keeps a list of lines in a text edit, one document block per line, and reads it back block by
 * block. Even an empty document has one block, so empty_ tells no lines from one empty line.
 */
#include "logger/qt/log_view.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

LogView::LogView(QPlainTextEdit* edit) : edit_(edit) {}

void LogView::Clear()
{
    edit_->clear();
    empty_ = true;
}

void LogView::Append(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QScrollBar* bar = edit_->verticalScrollBar();
    // Taken before the insert raises the maximum: a view at the end follows the new lines, one
    // scrolled up is not moved down.
    const bool atBottom = bar->value() == bar->maximum();
    QTextCursor cursor(edit_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // A cleared view has no line yet: the first line goes into its one block.
    if (!HasNoLine())
        cursor.insertBlock();
    cursor.insertText(lines.join(QChar::ParagraphSeparator));
    cursor.endEditBlock();
    empty_ = false;
    if (atBottom)
        bar->setValue(bar->maximum());
}

bool LogView::HasNoLine() const
{
    return empty_ && edit_->document()->isEmpty();
}

QStringList LogView::Lines() const
{
    if (HasNoLine())
        return {};
    QStringList lines;
    for (QTextBlock block = edit_->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}
