#pragma once

#include <functional>

#include <QList>

#include "platform/AccessibilityInterface.h"
#include "platform/ApplicationWorkspace.h"
#include "platform/Pasteboard.h"
#include "platform/SyntheticKeyboard.h"

namespace murmela::test {

// A focused field held in memory: what the accessibility interface would report.
class FakeAccessibility final : public AccessibilityInterface
{
public:
    bool trusted = true;
    std::optional<FocusedText> field;
    // Whether insertText() writes into the field (over its selection) instead of refusing.
    bool acceptsInsert = false;
    // With acceptsInsert: the insertion is answered as taken but never reaches the field.
    bool dropsInsert = false;
    // Runs first in insertText(), on the inserting thread.
    std::function<void()> onInsert;

    bool isTrusted() override { return trusted; }
    // Times the focused field was read.
    int fieldReads = 0;

    std::optional<FocusedText> focusedText() override
    {
        ++fieldReads;
        return field;
    }
    std::optional<RunningApplication> focusedApplication() override { return std::nullopt; }
    bool insertText(const QString &text) override
    {
        if (onInsert)
            onInsert();
        if (!acceptsInsert || !field || field->isPassword)
            return false;
        if (!dropsInsert)
            receive(text);
        return true;
    }
    bool setTextContents(const QString &) override { return false; }
    bool setSelection(qint64, qint64) override { return false; }

    // Text arriving over the selection as the application's own input would put it there.
    void receive(const QString &text)
    {
        field->value.replace(field->selectionStart, field->selectionLength, text);
        field->caret = field->selectionStart + text.size();
        field->selectionStart = field->caret;
        field->selectionLength = 0;
        field->hasSelection = false;
    }

    // A text field holding `value` with [start, start + length) selected.
    void setField(const QString &value, qint64 start, qint64 length)
    {
        FocusedText text;
        text.hasText = true;
        text.isEditable = true;
        text.value = value;
        text.selectionStart = start;
        text.selectionLength = length;
        text.hasSelection = length > 0;
        text.caret = start + length;
        field = text;
    }
};

// The desktop's applications as the test sets them.
class FakeWorkspace final : public ApplicationWorkspace
{
public:
    std::optional<RunningApplication> front;
    QList<RunningApplication> running;
    QList<RunningApplication> activated;
    // Whether activate() can bring an application forward (not under Wayland).
    bool steerable = true;
    // Times the windows were listed (each listing asks the window manager about every window).
    int listings = 0;

    std::optional<RunningApplication> frontmost() override { return front; }
    QList<RunningApplication> runningApplications(const QString &appId) override
    {
        ++listings;
        QList<RunningApplication> result;
        for (const RunningApplication &app : running)
            if (app.appId.compare(appId, Qt::CaseInsensitive) == 0)
                result.append(app);
        return result;
    }
    bool activate(const RunningApplication &app) override
    {
        if (!steerable)
            return false;
        activated.append(app);
        front = app;
        return true;
    }
    bool canActivateAny() const override { return steerable; }

    // Another application comes to the front, as the window manager would report it.
    void bringToFront(const RunningApplication &app)
    {
        front = app;
        Q_EMIT applicationActivated(app);
    }
};

// The clipboard held in memory, with every write counted.
class FakePasteboard final : public Pasteboard
{
public:
    PasteboardContents held;
    int writes = 0;
    // Asked at each write: whether the write was announced (the clipboard monitor's flag).
    std::function<bool()> announced;
    QList<bool> announcedWrites;

    void setText(const QString &text) override
    {
        noteWrite();
        held.formats = {{QStringLiteral("text/plain"), text.toUtf8()}};
    }
    QString text() override
    {
        for (const auto &[format, data] : held.formats)
            if (format == QLatin1String("text/plain"))
                return QString::fromUtf8(data);
        return {};
    }
    PasteboardContents contents() override { return held; }
    void setContents(const PasteboardContents &contents) override
    {
        noteWrite();
        held = contents;
    }

private:
    void noteWrite()
    {
        ++writes;
        announcedWrites.append(announced && announced());
    }
};

// Synthetic keys that reach nothing unless the test says what a paste or typing does.
class FakeKeyboard final : public SyntheticKeyboard
{
public:
    QList<PasteChord> pastes;
    QStringList typed;
    // What the target does with a paste chord; unset: the chord cannot be sent.
    std::function<void()> onPaste;
    bool canType = false;
    // The user answers the desktop's keyboard dialog with Cancel: each delivery asks once.
    bool refuses = false;
    int dialogs = 0;
    // Runs as the dialog comes up (it may take the focus).
    std::function<void()> onDialog;

    QString name() const override { return QStringLiteral("fake"); }
    bool releaseModifiers() override { return consented(); }
    bool paste(PasteChord chord) override
    {
        if (!consented() || !onPaste)
            return false;
        pastes.append(chord);
        onPaste();
        return true;
    }
    bool typeText(const QString &text) override
    {
        if (!consented() || !canType)
            return false;
        typed.append(text);
        return true;
    }
    void beginDelivery() override { m_refused = false; }
    bool refusedByUser() const override { return m_refused; }

private:
    bool consented()
    {
        if (!refuses)
            return true;
        if (!m_refused) {
            ++dialogs;
            m_refused = true;
            if (onDialog)
                onDialog();
        }
        return false;
    }

    bool m_refused = false;
};

} // namespace murmela::test
